// A client middleware contributes one unary and one stream interceptor;
// chains of middlewares turn into the interceptor chains of a connection.
#pragma once

#include <memory>
#include <vector>

#include "api/pkg/grpc/call/call.h"

namespace api::grpc::middleware {

class ClientMiddleware {
 public:
  virtual ~ClientMiddleware() = default;
  virtual fendral::errors::Result<std::shared_ptr<call::ClientStream>> InterceptStream(
      const call::Context& ctx, const call::StreamDesc& desc, const call::Conn& conn, const std::string& method,
      const call::Streamer& streamer, const call::CallOptions& opts) = 0;
  virtual fendral::errors::Error InterceptUnary(const call::Context& ctx, const std::string& method,
                                                const google::protobuf::Message& request,
                                                google::protobuf::Message* reply, const call::Conn& conn,
                                                const call::UnaryInvoker& invoker, const call::CallOptions& opts) = 0;
};

// The middlewares' operations as one interceptor each, the first outermost.
call::UnaryInterceptor ChainUnary(std::vector<std::shared_ptr<ClientMiddleware>> chain);
call::StreamInterceptor ChainStream(std::vector<std::shared_ptr<ClientMiddleware>> chain);

// Puts several unary interceptors into one, the first outermost.
call::UnaryInterceptor ChainUnaryInterceptors(std::vector<call::UnaryInterceptor> chain);

}  // namespace api::grpc::middleware
