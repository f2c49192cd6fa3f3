// A YAML node tree as the document the reader of messages takes
// (pkg::protojson::DocValue): every reader that makes values of YAML
// scalars, for a message or for a record of its own, reads them here.
//
//   ORU_ASSIGN_OR_RETURN(pkg::protojson::DocValue root, api::yamlutil::DocValueOf(tree, text));
//   pkg::protojson::DocValue partition = api::yamlutil::ScalarValue(node);  // 1e3: the number 1e3
#pragma once

#include <string_view>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"
#include "pkg/protojson/document.h"

namespace api::yamlutil {

// A scalar as the reader of messages takes it, its text as written. Null
// (IsNull) is null. A plain scalar is a boolean or a number where the YAML
// core schema reads it as one (an integer also in YAML 1.1's octal form,
// 010), of any size, else text ("08", whose digits are no octal ones, is
// text). A tagged !!int, !!float or !!bool one is read as its tag says (010
// is the integer 8 and the float 10), or is a misfit where its text is not
// of that type (FitsItsTag), which the reader refuses at its place. A binary
// value holds its bytes; anything else (quoted, a block, tagged as a string,
// a scalar of a tree read as written that has a tag of its own) is text.
pkg::protojson::DocValue ScalarValue(const Node& node);

// The tree as a document's value, each node with its offset: a tree read
// with its tags resolved, or as written (Tags::kAsWritten). Mappings have
// their merge keys resolved (ForEachResolvedPair), scalars are as
// ScalarValue gives them. A merge key whose value is not a mapping is
// refused at its place in `text` (MergedNoMappingText). The walk keeps its
// own stack, so a tree as deep as the parser lets it be reads on a small one.
fendral::errors::Result<pkg::protojson::DocValue> DocValueOf(const Node& node, std::string_view text);

}  // namespace api::yamlutil
