// Reads a YAML (or JSON) document into the node tree that EmitYAML writes,
// keeping what a round trip must not change: the order of keys, each
// scalar's text, and its type: a plain scalar stays plain (so it reads back
// as the same number, switch or null), a quoted or block one stays a string.
//
//   ORU_ASSIGN_OR_RETURN(Node doc, ParseYAML(text));
//   doc.Set("current-context", Node::String("ctx-1"));
//   std::string out = EmitYAML(doc, {.indent = 2});
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"

namespace api::yamlutil {

// The first document; an empty text (or one of comments only) is a null
// scalar. A syntax error names its line and column, as does a binary scalar
// that is not Base64, in any document of the text: the documents after the
// first are read as `later` says (ReadFirstDocument), a second one refused
// with MoreDocumentsError under Later::kRefused. Tags are resolved
// (Tags::kResolved): a binary scalar holds the bytes it decodes to, a key
// tagged as a merge key has the tag kMerge.
fendral::errors::Result<Node> ParseYAML(std::string_view text, Later later = Later::kChecked);

// A text refused for a second document where it may hold one only (a file
// the tool rewrites whole); its text is ErrorText's.
class MoreDocumentsError : public fendral::errors::PlainError {
 public:
  using PlainError::PlainError;
};

// A text refused for bytes that are not UTF-8 (NotUTF8), which a reader of
// a file may name as it names such bytes in any text it reads; its text is
// ErrorText's.
class NotUTF8Error : public fendral::errors::PlainError {
 public:
  using PlainError::PlainError;
};

// The error of a reader's fault: a MoreDocumentsError for MoreDocuments, a
// NotUTF8Error for NotUTF8, else a plain error; the text is ErrorText's.
fendral::errors::Error ReadError(const ReadFault& e);

// Every document of the text handed to `each` in order, one at a time: each
// is read, checked and built as ParseYAML reads the first (with only what
// `keep` lets stay, ReadDocuments) and handed on before the next is read,
// and dropped after it. The aliases of all the documents together are bound
// by kMaxAliasBytes. The walk ends at the first error: that of reading a
// document, as ParseYAML's (ReadError), or the one `each` returns, which is returned
// even when the parser, reading on, finds fault with what follows.
fendral::errors::Error ForEachYAMLDocument(std::string_view text,
                                           const std::function<fendral::errors::Error(const Node&)>& each,
                                           const KeepNode& keep = nullptr);

// The text of an error of reading a YAML document, with its line and column
// and the reason, the parser's (SyntaxFault) put in this tool's words:
// "invalid YAML at line 2, column 1: a '[' list is not closed"; without a
// known place the place is left out. A second document (MoreDocuments),
// which is YAML, is told so: "more than one YAML document (the second starts
// at line 3, column 1), where a file rewritten whole may hold one only".
std::string ErrorText(const ReadFault& e);

// The error text of a node read from `text` that is not of the kind its
// place takes (a list where a key's text belongs), at its place:
// "invalid YAML at line 2, column 3: a value of the wrong kind"; without a
// text the place is left out.
std::string WrongKindText(std::string_view text, const Node& node);

// The error text of a node read from `text` that is refused for `reason`,
// at its place, as WrongKindText gives it.
std::string RefusedNodeText(std::string_view text, const Node& node, const std::string& reason);

// Whether the node is a null scalar (an empty document, "~", "null"): one
// tagged null, or plain (untagged, of style kAny) with such a text.
bool IsNull(const Node& node);

// Whether a mapping's key stands for text, as a JSON object's keys do: a
// scalar that is not null and whose text fits its tag (FitsItsTag). A list,
// a mapping, "~", an empty key and `!!int abc` are none; a reader that makes JSON of the tree refuses them at their place
// (WrongKindText), as any two of them would share one text.
bool IsTextKey(const Node& key);

}  // namespace api::yamlutil
