// A client middleware contributes one unary and one stream interceptor;
// chains of middlewares turn into the interceptor chains of a connection.
#pragma once

#include <memory>
#include <vector>

#include "sdk/pkg/grpcclient/call.h"

namespace api::grpc::middleware {

class ClientMiddleware {
 public:
  virtual ~ClientMiddleware() = default;
  virtual fendral::errors::Result<std::shared_ptr<sdk::grpcclient::ClientStream>> InterceptStream(
      const sdk::grpcclient::Context& ctx, const sdk::grpcclient::StreamDesc& desc, const sdk::grpcclient::Conn& conn,
      const std::string& method, const sdk::grpcclient::Streamer& streamer,
      const sdk::grpcclient::CallOptions& opts) = 0;
  virtual fendral::errors::Error InterceptUnary(const sdk::grpcclient::Context& ctx, const std::string& method,
                                                const google::protobuf::Message& request,
                                                google::protobuf::Message* reply, const sdk::grpcclient::Conn& conn,
                                                const sdk::grpcclient::UnaryInvoker& invoker,
                                                const sdk::grpcclient::CallOptions& opts) = 0;
};

// The middlewares' operations as one interceptor each, the first outermost.
sdk::grpcclient::UnaryInterceptor ChainUnary(std::vector<std::shared_ptr<ClientMiddleware>> chain);
sdk::grpcclient::StreamInterceptor ChainStream(std::vector<std::shared_ptr<ClientMiddleware>> chain);

// Puts several unary interceptors into one, the first outermost.
sdk::grpcclient::UnaryInterceptor ChainUnaryInterceptors(std::vector<sdk::grpcclient::UnaryInterceptor> chain);

}  // namespace api::grpc::middleware
