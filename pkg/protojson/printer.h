// Prints a protobuf message in the canonical proto3 JSON mapping: fields in
// declaration order, unpopulated fields left out, enums by name, 64-bit
// integers as strings, well-known types in their special forms.
//
//   MarshalOptions opts{.indent = "  ", .use_proto_names = true};
//   ORU_ASSIGN_OR_RETURN(std::string json, Marshal(folder, opts));
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "fendral/errors/error.h"

namespace pkg::protojson {

// Finds the prototype of a message type by its full name (for Any), or null
// when the type is unknown. The prototype must outlive the call.
using TypeResolver = std::function<const google::protobuf::Message*(std::string_view full_name)>;

// The resolver over the generated descriptor pool and message factory.
const google::protobuf::Message* ResolveGeneratedType(std::string_view full_name);

struct MarshalOptions {
  // Empty for one compact line; otherwise one member per line, each level
  // indented by this text, ": " after every key.
  std::string indent;
  // The schema's field names instead of the lowerCamel JSON names.
  bool use_proto_names = false;
  // Resolves the types inside Any; null means ResolveGeneratedType.
  TypeResolver resolver;
};

// The JSON text of the message, with no line end.
fendral::errors::Result<std::string> Marshal(const google::protobuf::Message& message,
                                             const MarshalOptions& options = {});

}  // namespace pkg::protojson
