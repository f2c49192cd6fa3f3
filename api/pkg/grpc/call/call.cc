#include "api/pkg/grpc/call/call.h"

namespace api::grpc::call {

Metadata OutgoingMetadata(const Context& ctx) {
  Metadata out;
  for (const auto& [k, v] : ctx.OutgoingMetadata()) out[k].push_back(v);
  return out;
}

}  // namespace api::grpc::call
