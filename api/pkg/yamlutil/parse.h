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

#include <yaml-cpp/exceptions.h>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"

namespace api::yamlutil {

// The first document; an empty text (or one of comments only) is a null
// scalar. A syntax error names its line and column, as does a binary scalar
// that is not Base64. Tags are resolved: a binary scalar holds the bytes it
// decodes to, a key tagged as a merge key has the tag kMerge.
fendral::errors::Result<Node> ParseYAML(std::string_view text);

// Every document of the text handed to `each` in order, once the whole text
// has been read without a syntax error or a crossed bound (an error as
// ParseYAML's, of whichever document holds it; the aliases of all the
// documents together are bound by kMaxAliasNodes). Each tree is built when
// its turn comes (a binary scalar that is not Base64 is an error then) and
// dropped after it; the first error `each` returns ends the walk and is
// returned, no later document built.
fendral::errors::Error ForEachYAMLDocument(std::string_view text,
                                           const std::function<fendral::errors::Error(const Node&)>& each);

// The text of an error of reading a YAML document, with its line and column
// and the parser's reason put in this tool's words:
// "invalid YAML at line 2, column 1: a '[' list is not closed"; without a
// known position the position is left out. A bound the document crossed
// (BoundExceeded), a byte refused (ByteRefused) and a binary scalar that is
// not Base64 are named as they are.
std::string ErrorText(const YAML::Exception& e);

// Whether the node is a null scalar (an empty document, "~", "null").
bool IsNull(const Node& node);

}  // namespace api::yamlutil
