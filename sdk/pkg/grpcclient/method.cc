#include "sdk/pkg/grpcclient/method.h"

#include <google/protobuf/descriptor.h>

#include "pkg/grpcstatus/status.h"
#include "pkg/protoregistry/registry.h"

namespace sdk::grpcclient {

std::string MethodPath(const google::protobuf::MethodDescriptor& method) {
  return "/" + method.service()->full_name() + "/" + method.name();
}

fendral::errors::Result<Method> ResolveMethod(std::string_view name) {
  const auto* descriptor = pkg::protoregistry::FindMethodByName(name);
  if (descriptor == nullptr) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnimplemented, "unknown method " + std::string(name));
  }
  return Method{descriptor, MethodPath(*descriptor)};
}

}  // namespace sdk::grpcclient
