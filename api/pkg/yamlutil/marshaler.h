// Converts JSON text to YAML the way oru prints YAML output: the JSON is read
// as a YAML node tree (keeping key order and each scalar's text), restyled to
// block form and emitted.
//
//   Marshaler m = NewMarshaler({Indent(2)});
//   ORU_ASSIGN_OR_RETURN(std::string yaml, m.JSONToYAML(json));
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"

namespace api::yamlutil {

struct MarshalOptions {
  int intend = 4;  // indentation in spaces
};

using MarshalOption = std::function<void(MarshalOptions*)>;

// Sets the indentation in spaces.
MarshalOption Indent(int spaces);

// Not safe for concurrent use: it reuses its buffer.
class Marshaler {
 public:
  explicit Marshaler(MarshalOptions options) : options_(options) {}

  // The YAML text of one JSON document, ending with a line end.
  fendral::errors::Result<std::string> JSONToYAML(std::string_view json);

 private:
  MarshalOptions options_;
  std::string buf_;
};

Marshaler NewMarshaler(const std::vector<MarshalOption>& options = {});

// The node tree of a JSON document as a YAML parser reads it, restyled for
// block output: strings plain (literal blocks when they hold a line break),
// other scalars with their source text.
fendral::errors::Result<Node> JSONToNode(std::string_view json);

}  // namespace api::yamlutil
