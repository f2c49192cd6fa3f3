/*
 * Hands out the four call measures by reference to function-local statics, so each accessor
 * returns the same object on every call and its subscription count is shared by all callers.
 */
#include "api/pkg/grpc/middleware/insight/tags.h"

namespace api::grpc::middleware::insight {

using api::insight::stats::DurationMeasure;
using api::insight::stats::Int64Measure;

// Each measure is constant-initialised: no guard and no destructor.
Int64Measure& GrpcServerRequest() {
  static Int64Measure m("grpc_server_request", "Statistics about gRPC requests started by the server", "");
  return m;
}

DurationMeasure& GrpcServerResponse() {
  // M takes nanoseconds and gives seconds, as the unit text says: 1500 ms becomes 1.5.
  static DurationMeasure m("grpc_server_response", "Statistics about gRPC requests finished by the server", "seconds");
  return m;
}

Int64Measure& GrpcClientRequest() {
  static Int64Measure m("grpc_client_request", "Statistics about gRPC requests started by the client", "");
  return m;
}

DurationMeasure& GrpcClientResponse() {
  static DurationMeasure m("grpc_client_response", "Statistics about gRPC requests finished by the client", "seconds");
  return m;
}

}  // namespace api::grpc::middleware::insight
