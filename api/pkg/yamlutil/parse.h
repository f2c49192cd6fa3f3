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
// scalar. A syntax error names its line and column.
fendral::errors::Result<Node> ParseYAML(std::string_view text);

// Every document of the text handed to `each` in order, once the whole text
// has been read without an error (an error as ParseYAML's, of whichever
// document holds it). Each tree is built when its turn comes and dropped
// after it, so no more than one document's aliases are expanded at a time.
fendral::errors::Error ForEachYAMLDocument(std::string_view text, const std::function<void(const Node&)>& each);

// The text of an error of reading a YAML document, with its line and column
// and the parser's reason put in this tool's words:
// "invalid YAML at line 2, column 1: a '[' list is not closed"; without a
// known position the position is left out. A bound the document crossed
// (BoundExceeded) and a byte refused (ByteRefused) are named as they are.
std::string ErrorText(const YAML::Exception& e);

// Whether the node is a null scalar (an empty document, "~", "null").
bool IsNull(const Node& node);

}  // namespace api::yamlutil
