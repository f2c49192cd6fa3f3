// The typed face of the reflective call layer, used by the generated SDK
// clients: each RPC of a client is one line into Unary, OpenServerStream or
// OpenBidiStream with the method's gRPC path. The connection is looked up
// through the client's getter on every call; a getter error is returned
// unchanged and nothing is sent. Every request goes out through SendRequest,
// which refuses one that CheckRequest does not pass first, before any
// connection or token is asked for.
//
//   return sdk::grpcclient::Unary<Sample>(get_conn_, ctx, "/zarvok.cloud.sample.v1.SampleService/Get", req, opts);
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "pkg/genutil/utf8.h"
#include "pkg/genutil/validate.h"
#include "sdk/pkg/grpcclient/call.h"
#include "sdk/pkg/grpcclient/conn.h"

namespace sdk::grpcclient {

// The check of every request before it goes out: a string field that is not
// UTF-8 is refused (pkg::genutil::InvalidUTF8Error), then a field that fills
// a certificate and holds a private key (pkg::genutil::ValidateCertificates).
// A command that sends several requests asks it of each before it sends the
// first.
inline Error CheckRequest(const google::protobuf::Message& request) {
  ORU_RETURN_IF_ERROR(pkg::genutil::CheckUTF8(request));
  return pkg::genutil::ValidateCertificates(request);
}

// The one way a request goes out, whatever the call's shape: `send` runs
// only for a request that CheckRequest passes; any other is refused before
// `send` asks for anything, a connection, a token or a stream.
template <class Send>
auto SendRequest(const google::protobuf::Message& request, Send&& send) -> decltype(send()) {
  if (Error err = CheckRequest(request)) return err;
  return send();
}

// One unary call into `reply`, for typed and reflective callers.
inline Error InvokeUnary(const ConnGetter& get_conn, const Context& ctx, const std::string& path,
                         const google::protobuf::Message& request, google::protobuf::Message* reply,
                         const CallOptions& opts) {
  return SendRequest(request, [&]() -> Error {
    ORU_ASSIGN_OR_RETURN(auto conn, get_conn(ctx));
    return conn->Invoke(ctx, path, request, reply, opts);
  });
}

template <class Reply>
Result<Reply> Unary(const ConnGetter& get_conn, const Context& ctx, const std::string& path,
                    const google::protobuf::Message& request, const CallOptions& opts) {
  Reply reply;
  ORU_RETURN_IF_ERROR(InvokeUnary(get_conn, ctx, path, request, &reply, opts));
  return reply;
}

// The receiving end of a server stream: Recv gives the next reply, or
// fendral::errors::EndOfInput() at the end.
template <class Reply>
class ServerStream {
 public:
  explicit ServerStream(std::shared_ptr<ClientStream> stream) : stream_(std::move(stream)) {}
  Result<Reply> Recv() {
    Reply reply;
    ORU_RETURN_IF_ERROR(stream_->RecvMsg(&reply));
    return reply;
  }
  ClientStream& stream() { return *stream_; }

 private:
  std::shared_ptr<ClientStream> stream_;
};

template <class Request, class Reply>
class BidiStream {
 public:
  explicit BidiStream(std::shared_ptr<ClientStream> stream) : stream_(std::move(stream)) {}
  Error Send(const Request& request) {
    return SendRequest(request, [&] { return stream_->SendMsg(request); });
  }
  Result<Reply> Recv() {
    Reply reply;
    ORU_RETURN_IF_ERROR(stream_->RecvMsg(&reply));
    return reply;
  }
  Error CloseSend() { return stream_->CloseSend(); }
  ClientStream& stream() { return *stream_; }

 private:
  std::shared_ptr<ClientStream> stream_;
};

// A server stream with its one request sent, for typed and reflective callers.
inline Result<std::shared_ptr<ClientStream>> OpenServerCall(const ConnGetter& get_conn, const Context& ctx,
                                                            const std::string& path,
                                                            const google::protobuf::Message& request,
                                                            const CallOptions& opts) {
  return SendRequest(request, [&]() -> Result<std::shared_ptr<ClientStream>> {
    ORU_ASSIGN_OR_RETURN(auto conn, get_conn(ctx));
    ORU_ASSIGN_OR_RETURN(auto stream, conn->NewStream(ctx, StreamDesc{.server_streams = true}, path, opts));
    ORU_RETURN_IF_ERROR(stream->SendMsg(request));
    ORU_RETURN_IF_ERROR(stream->CloseSend());
    return stream;
  });
}

template <class Reply>
Result<std::unique_ptr<ServerStream<Reply>>> OpenServerStream(const ConnGetter& get_conn, const Context& ctx,
                                                              const std::string& path,
                                                              const google::protobuf::Message& request,
                                                              const CallOptions& opts) {
  ORU_ASSIGN_OR_RETURN(auto stream, OpenServerCall(get_conn, ctx, path, request, opts));
  return std::make_unique<ServerStream<Reply>>(std::move(stream));
}

template <class Request, class Reply>
Result<std::unique_ptr<BidiStream<Request, Reply>>> OpenBidiStream(const ConnGetter& get_conn, const Context& ctx,
                                                                   const std::string& path, const CallOptions& opts) {
  ORU_ASSIGN_OR_RETURN(auto conn, get_conn(ctx));
  ORU_ASSIGN_OR_RETURN(auto stream,
                       conn->NewStream(ctx, StreamDesc{.client_streams = true, .server_streams = true}, path, opts));
  return std::make_unique<BidiStream<Request, Reply>>(std::move(stream));
}

}  // namespace sdk::grpcclient
