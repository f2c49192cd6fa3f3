// Converts JSON text to YAML the way oru prints YAML output: the JSON is read
// as a YAML node tree (keeping key order and each scalar's text), restyled to
// block form and emitted. Messages are written the same way straight from
// their fields, without JSON text in between.
//
//   Marshaler m = NewMarshaler({Indent(2)});
//   ORU_ASSIGN_OR_RETURN(std::string yaml, m.JSONToYAML(json));
//   ORU_ASSIGN_OR_RETURN(std::string same, m.MessageToYAML(folder, {.use_proto_names = true}));
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"
#include "pkg/protojson/printer.h"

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

  // JSONToYAML of the message's JSON (Marshal with `json`), written from the
  // message in one pass; fails where Marshal fails.
  fendral::errors::Result<std::string> MessageToYAML(const google::protobuf::Message& message,
                                                     const pkg::protojson::MarshalOptions& json);
  // The same of the JSON array of the messages.
  fendral::errors::Result<std::string> MessagesToYAML(const std::vector<const google::protobuf::Message*>& messages,
                                                      const pkg::protojson::MarshalOptions& json);

 private:
  MarshalOptions options_;
};

Marshaler NewMarshaler(const std::vector<MarshalOption>& options = {});

// The node tree of a JSON document as a YAML parser reads it, restyled for
// block output: strings plain (literal blocks when they hold a line break),
// other scalars with their source text.
fendral::errors::Result<Node> JSONToNode(std::string_view json);

}  // namespace api::yamlutil
