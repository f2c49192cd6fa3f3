// The one way a YAML text becomes node trees in this tool: document by
// document, each tree built straight from the parser's events and refused
// when the text holds a byte the parser would misread, when the document
// nests too deep or its aliases would expand into too many nodes, or when a
// quoted value is left open at the end of the text. A reader that uses the
// first document still reads the text to its end.
//
//   Node doc = api::yamlutil::LoadDocument(text);  // throws YAML::Exception
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <yaml-cpp/exceptions.h>

#include "api/pkg/yamlutil/node.h"

namespace api::yamlutil {

// The most nodes that the aliases of one text may add when its documents
// are walked as trees, all of them together: each use of an alias counts
// every node of what it names.
inline constexpr int64_t kMaxAliasNodes = 1'000'000;

// A document refused by a bound: the message is this tool's own.
class BoundExceeded : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// A byte that the parser would not read as written: a NUL byte, which it
// takes for the start of an escape (so "ab<NUL>n" would read as a line
// break) or for a sign of another encoding, and 0x04, which it takes for the
// end of the text. YAML allows neither. The message is this tool's own.
class ByteRefused : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// A scalar whose text is not of the form its tag asks for (a binary value
// that is not Base64); the message is this tool's own.
class ValueRefused : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// A second document in a text that may hold one only (Later::kRefused), at
// the start of that document; the message is this tool's own.
class MoreDocuments : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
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
  // quoted or a block and kAny when the text gives it a tag of its own.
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
// blanks, line ends and comments holds none. Throws YAML::Exception:
// ByteRefused at the first such byte of the text, its line and column (in
// characters) those of the byte itself, before any document is read; for a
// document whose mappings and sequences nest deeper than
// pkg::protojson::kMaxNesting (aliases counted as what they name), or whose
// aliases add more than kMaxAliasNodes nodes to those of the documents
// before it, BoundExceeded at the place where the bound was crossed; the
// parser's YAML::ParserException for a syntax error, and its "illegal EOF in
// scalar" at the end of the text for a quoted value that the text leaves
// open; ValueRefused for a scalar of the document that does not fit its
// tag, once the document has been read without another fault.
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
  kRefused,
};

// The text's first document, read and checked as ReadDocuments reads it,
// and the documents after it as `later` says; a null scalar, and `found`
// false, for a text that holds none.
Node ReadFirstDocument(std::string_view text, Tags tags, Later later, bool* found = nullptr);

// The text's first document with its scalars as written, every later one
// checked (ReadFirstDocument with Later::kChecked).
Node LoadDocument(std::string_view text, bool* found = nullptr);

// The places of a text's nodes as the parser counts them in its messages:
// lines from 1, a line feed ending each; columns from 1, in bytes, a byte
// order mark at the start of the text not counted. It keeps the line and
// its start at every kStride bytes, not a record per line, so a place costs
// a look at no more than kStride bytes.
class TextPlaces {
 public:
  struct Place {
    int line;
    int column;
  };

  // The text must outlive this.
  explicit TextPlaces(std::string_view text);

  Place Of(const Node& node) const { return At(node.offset()); }
  // The place of a byte of the text (or of its end).
  Place At(size_t offset) const;
  // The same as the parser marks it, counting from 0.
  YAML::Mark MarkAt(size_t offset) const;

 private:
  static constexpr size_t kStride = 4096;
  // The line, and where it starts, at the offset kStride times the index.
  struct Checkpoint {
    size_t line;
    size_t line_start;
  };

  std::string_view text_;
  size_t bom_;
  std::vector<Checkpoint> checkpoints_;
};

}  // namespace api::yamlutil
