// Method resolution of the call layer: a method's full name to its descriptor
// and its gRPC path ("/package.Service/Method").
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace google::protobuf {
class MethodDescriptor;
}

namespace sdk::grpcclient {

struct Method {
  const google::protobuf::MethodDescriptor* descriptor = nullptr;
  std::string path;
};

// By "package.Service.Method" or "/package.Service/Method"; an unknown name
// gives an UNIMPLEMENTED status error naming it.
fendral::errors::Result<Method> ResolveMethod(std::string_view name);

std::string MethodPath(const google::protobuf::MethodDescriptor& method);

}  // namespace sdk::grpcclient
