// The one way a YAML text becomes node trees in this tool: document by
// document, each tree built straight from the events of libyaml's parser, so
// that the text is read as that reference reader of YAML reads it, in any
// encoding YAML allows, and refused wherever the parser refuses it, where it
// holds a character no YAML text holds (a NUL, 0x04), or when a document
// nests too deep or its aliases would expand into too many bytes: the first
// of these in the text. An alias shares the node its anchor names. A reader
// that uses the first document still reads the text to its end.
//
//   Node doc = api::yamlutil::LoadDocument(text);  // throws ReadFault
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/pkg/yamlutil/decoded_text.h"
#include "api/pkg/yamlutil/node.h"

namespace api::yamlutil {

// The most bytes that the aliases of one text may add to a walk of its
// documents' trees, all of them together: each use of an alias counts the
// nodes (sizeof(Node) each) and the texts of what it names, as the trees'
// readers resolve it (ForEachResolvedPair), and where it names a mapping
// that a merge key lends, the pairs that this gives: those whose keys
// neither the mapping nor a merge before gives. A tree written back whole
// (Later::kRefused) counts each alias expanded as it is written. The trees
// themselves share what an alias names (Node::Share); the bound keeps what
// a reader builds of them, its JSON text or a message, in proportion too.
inline constexpr int64_t kMaxAliasBytes = int64_t{64} << 20;

// A place in a text as the parser counts it in its messages: lines from 1,
// each line break (a line feed, a carriage return, the two together, U+0085,
// U+2028 or U+2029) ending one; columns from 1, in characters of the text's
// encoding, a byte order mark at the start of the text not counted. Line 0
// is no place.
struct Place {
  int line = 0;
  int column = 0;
};

// A text the reader refuses, at the place of the fault. The reason is in
// this tool's words, but for a SyntaxFault's.
class ReadFault : public std::exception {
 public:
  ReadFault(Place place, std::string reason) : place(place), reason(std::move(reason)) {}
  const char* what() const noexcept override { return reason.c_str(); }

  Place place;
  std::string reason;
};

// The parser's refusal of the text's syntax or of its bytes: the reason is
// the parser's own problem text (ErrorText puts it in this tool's words),
// `found` the character at the place (empty at the end of the text) and
// `after` the one after it, `context` where the part of the text that the
// problem concerns starts, when the parser gives one, and `key` whether
// what the parser refused there is a key with its ':' that would start a
// block mapping.
class SyntaxFault : public ReadFault {
 public:
  SyntaxFault(Place place, std::string problem, std::string found, Place context, std::string after = "",
              bool key = false)
      : ReadFault(place, std::move(problem)),
        found(std::move(found)),
        after(std::move(after)),
        context(context),
        key(key) {}

  std::string found;
  std::string after;
  Place context;
  bool key;
};

// A document refused by a bound.
class BoundExceeded : public ReadFault {
 public:
  using ReadFault::ReadFault;
};

// A character that the text may not hold, at that character: a NUL, another
// control character, a code unit of UTF-16 or UTF-32 that makes no
// character. The tool names these itself, where the parser first needs the
// character, so that a fault of the text before it is named first.
class ByteRefused : public ReadFault {
 public:
  using ReadFault::ReadFault;
};

// Bytes of a UTF-8 text that are not UTF-8, at the first of them.
class NotUTF8 : public ByteRefused {
 public:
  using ByteRefused::ByteRefused;
};

// A node that its place does not take: a scalar whose text is not of the
// form its tag asks for (a binary value that is not Base64), an alias to an
// anchor that is not defined, a value of the wrong kind.
class ValueRefused : public ReadFault {
 public:
  using ReadFault::ReadFault;
};

// A second document in a text that may hold one only (Later::kRefused), at
// the start of that document.
class MoreDocuments : public ReadFault {
 public:
  using ReadFault::ReadFault;
};

// How a tree gives its scalars.
enum class Tags {
  // As a YAML reader resolves their tags, however the text wrote them
  // ("!!binary", a %TAG handle, a verbatim "!<tag:yaml.org,2002:binary>"):
  // a core type's tag is kept, a binary scalar holds the bytes it decodes
  // to, a null one is null; a plain scalar has tag kNone, any other is a
  // string (Node::String).
  kResolved,
  // As the text writes them, each scalar's text unchanged: a plain scalar
  // has tag kNone; any other tag kStr, with style kDoubleQuoted when it is
  // quoted or a block and kAny when the text gives it a tag of its own. A
  // null one, plain or tagged null, is null all the same (Node::Null()).
  kAsWritten,
};

// Whether a finished node stays in the tree: called with a mapping's key
// and the value just read (the pair is kept or dropped whole), or with a
// null key and a sequence's item. The root always stays, and an anchored
// node is kept for its aliases whether or not it stays where it stands.
using KeepNode = std::function<bool(const Node* key, const Node& node)>;

// Reads the documents of the text in order and hands each tree to `each` as
// soon as the parser has read the document, before the parser goes on;
// `each` returns false to read no further document. A text of nothing but
// blanks, line ends and comments holds none. The text is read as libyaml
// reads it, in the encoding its byte order mark names (DecodedText): a
// second document starts only at "---", and every text the parser refuses is
// refused at the parser's place. Throws ReadFault: ByteRefused (NotUTF8) at
// the first character the text may not hold, once the parser needs it, so
// that a fault before it, and a document that ends before it, come first;
// for a document whose mappings and sequences open at once in its text are
// more than pkg::protojson::kMaxNesting (the value of a merge key among
// them), or where an alias stands for more levels than are left below them
// (what it names counted as what its keys mean: a mapping that a merge key
// names, or a list of them, at the level of the mapping it lends its pairs
// to), or whose aliases add more than kMaxAliasBytes bytes to those of the
// documents before it, BoundExceeded at the place where the bound was
// crossed;
// SyntaxFault where the parser refuses the text; ValueRefused for an alias
// to an anchor its document does not define, and for a scalar of the
// document that does not fit its tag once the document has been read
// without another fault.
void ReadDocuments(std::string_view text, Tags tags, const std::function<bool(Node& doc)>& each,
                   const KeepNode& keep = nullptr);

// What a reader of a text's first document does with the documents after it.
enum class Later {
  // Each is read and checked as the first is, one at a time, and dropped
  // (nothing of it is kept): a text any document of which does not read is
  // refused, though only the first is used.
  kChecked,
  // The text is refused with MoreDocuments as a second document starts: the
  // reader of a file the tool rewrites whole, which would lose the others.
  // The tree is written back with its aliases expanded, a mapping that a
  // merge key names a level of it like any other: the bound of its nesting
  // counts the levels it is written with, so that it reads back.
  kRefused,
};

// The text's first document, read and checked as ReadDocuments reads it,
// and the documents after it as `later` says; a null scalar, and `found`
// false, for a text that holds none.
Node ReadFirstDocument(std::string_view text, Tags tags, Later later, bool* found = nullptr);

// The text's first document with its scalars as written, every later one
// checked (ReadFirstDocument with Later::kChecked).
Node LoadDocument(std::string_view text, bool* found = nullptr);

// The places of a text's nodes as the parser counts them in its messages
// (Place), read from the text in its own encoding, which it does not
// convert. It keeps the line and column at about every kStride bytes, not a
// record per line, so a place costs a look at no more than kStride bytes.
class TextPlaces {
 public:
  using Place = yamlutil::Place;

  // The text must outlive this.
  explicit TextPlaces(std::string_view text);

  Place Of(const Node& node) const { return At(node.offset()); }
  // The place of a byte of the text in UTF-8 (DecodedText::utf8), as a
  // node's offset counts it, or of its end.
  Place At(size_t offset) const;

 private:
  static constexpr size_t kStride = 4096;
  // The line and the column, from 0, at a character of the text.
  struct Checkpoint {
    size_t line = 0;
    size_t column = 0;
    size_t utf8 = 0;        // its byte in the text in UTF-8
    size_t source = 0;      // its byte in the text itself
    bool after_cr = false;  // a carriage return is the character before it
  };

  // The place of the first character at or after byte `to` of the text in
  // UTF-8 (or of the end), from `at`, at or before it.
  Checkpoint Walk(Checkpoint at, size_t to) const;

  std::string_view text_;
  std::optional<WideText> wide_;         // a text in UTF-16 or UTF-32
  size_t bom_;                           // the bytes of a UTF-8 byte order mark
  std::vector<Checkpoint> checkpoints_;  // in the order of the text
};

}  // namespace api::yamlutil
