/*
 * Folds a list of interceptors into one that walks the list by index. An interceptor goes on by
 * calling the next it is given, which enters the following index; past the end, the caller's own
 * invoker or streamer runs. An empty list therefore goes straight to that last call.
 */
#include "api/pkg/grpc/middleware/middleware.h"

#include <functional>

namespace api::grpc::middleware {

using namespace api::grpc::call;  // NOLINT: the call vocabulary

UnaryInterceptor ChainUnaryInterceptors(std::vector<UnaryInterceptor> chain) {
  return [chain](const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                 google::protobuf::Message* reply, const Conn& conn, const UnaryInvoker& last,
                 const CallOptions& opts) -> fendral::errors::Error {
    // A std::function so that the lambda can call itself. With interceptors A and B, step(0) runs
    // A, A's next runs step(1) and so B, and B's next runs step(2), which is the last invoker.
    std::function<fendral::errors::Error(size_t, const Context&, const CallOptions&)> step =
        [&](size_t i, const Context& c, const CallOptions& o) -> fendral::errors::Error {
      if (i == chain.size()) return last(c, method, request, reply, conn, o);
      // Only the context and options given to next travel on; the unnamed arguments are dropped in
      // favour of those of the outer call. As i is copied, calling next twice runs the rest of the
      // chain twice.
      UnaryInvoker next = [&step, i](const Context& c2, const std::string&, const google::protobuf::Message&,
                                     google::protobuf::Message*, const Conn&, const CallOptions& o2) {
        return step(i + 1, c2, o2);
      };
      return chain[i](c, method, request, reply, conn, next, o);
    };
    return step(0, ctx, opts);
  };
}

UnaryInterceptor ChainUnary(std::vector<std::shared_ptr<ClientMiddleware>> chain) {
  std::vector<UnaryInterceptor> interceptors;
  for (auto& m : chain) {
    // The shared pointer is captured by value, so the middleware lives as long as the interceptor.
    interceptors.push_back([m](const Context& ctx, const std::string& method, const google::protobuf::Message& req,
                               google::protobuf::Message* reply, const Conn& conn, const UnaryInvoker& next,
                               const CallOptions& opts) { return m->InterceptUnary(ctx, method, req, reply, conn, next, opts); });
  }
  return ChainUnaryInterceptors(std::move(interceptors));
}

StreamInterceptor ChainStream(std::vector<std::shared_ptr<ClientMiddleware>> chain) {
  return [chain](const Context& ctx, const StreamDesc& desc, const Conn& conn, const std::string& method,
                 const Streamer& last, const CallOptions& opts) -> fendral::errors::Result<std::shared_ptr<ClientStream>> {
    std::function<fendral::errors::Result<std::shared_ptr<ClientStream>>(size_t, const Context&, const CallOptions&)>
        step = [&](size_t i, const Context& c, const CallOptions& o) -> fendral::errors::Result<std::shared_ptr<ClientStream>> {
      if (i == chain.size()) return last(c, desc, conn, method, o);
      // next refers to step on this call's stack, so it is valid only until the interceptor
      // returns; a stream that lives longer must not keep it.
      Streamer next = [&step, i](const Context& c2, const StreamDesc&, const Conn&, const std::string&,
                                 const CallOptions& o2) { return step(i + 1, c2, o2); };
      return chain[i]->InterceptStream(c, desc, conn, method, next, o);
    };
    return step(0, ctx, opts);
  };
}

}  // namespace api::grpc::middleware
