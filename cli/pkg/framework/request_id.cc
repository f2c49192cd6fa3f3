/*
 * Puts a fresh client request id on the metadata of a call attempt and wraps a failed attempt's
 * error with that id and the two ids the server sent. The unary path runs the invoker and wraps
 * its error afterwards; the stream path hands back a stream wrapper that does the same for later
 * operations that fail. Both go through WrapError, which leaves an error that already names a
 * client id as it is, so the ids of the innermost call win.
 */
#include "cli/pkg/framework/request_id.h"

#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/retry/interceptor.h"

namespace cli::framework {

using namespace sdk::grpcclient;  // NOLINT: the call vocabulary
using fendral::errors::Error;

std::optional<pkg::grpcstatus::Status> ErrorWithAllRequestIDs::GRPCStatus() const {
  return err_ ? err_->GRPCStatus() : std::nullopt;
}

ServerErrorInfo ServerErrorInfoFromError(const Error& err) {
  ServerErrorInfo info;
  // The first wrapper met supplies the ids, and returning false ends the walk there. With no
  // wrapper in the chain the three fields stay empty, which WrapError reads as not yet wrapped.
  fendral::errors::Visit(err, [&](const Error& e) {
    if (auto* w = dynamic_cast<const ErrorWithAllRequestIDs*>(e.get())) {
      info = w->info();
      return false;
    }
    return true;
  });
  return info;
}

namespace {
// The lookup is exact, so the key must be in lower case, as gRPC writes metadata keys. A missing
// key and a key without values both give an empty string.
std::string First(const Metadata& md, const std::string& key) {
  auto it = md.find(key);
  return it == md.end() || it->second.empty() ? "" : it->second.front();
}

// The attempt's id replaces any earlier one: a call made inside another
// call's chain (the token exchange of the authorisation step) starts from
// the outer call's context, which already holds the outer id.
Context WithRequestID(const Context& ctx, const std::string& id) {
  return ctx.WithOutgoingMetadataSet("x-client-request-id", id);
}
}  // namespace

Error WrapError(Error err, const std::string& client_request_id, const Metadata& header) {
  if (!err) return nullptr;
  if (!ServerErrorInfoFromError(err).ClientRequestID.empty()) return err;
  return std::make_shared<ErrorWithAllRequestIDs>(
      err, ServerErrorInfo{client_request_id, First(header, "x-request-id"), First(header, "x-server-trace-id")});
}

namespace {

class ClientStreamer : public ClientStream {
 public:
  ClientStreamer(std::shared_ptr<ClientStream> stream, std::string id, Metadata header)
      : stream_(std::move(stream)), id_(std::move(id)), header_(std::move(header)) {}
  fendral::errors::Result<Metadata> Header() override {
    auto h = stream_->Header();
    if (!h.ok()) return WrapError(h.error(), id_, header_);
    return h;
  }
  Metadata Trailer() override { return stream_->Trailer(); }
  Error CloseSend() override { return WrapError(stream_->CloseSend(), id_, header_); }
  Error SendMsg(const google::protobuf::Message& m) override { return WrapError(stream_->SendMsg(m), id_, header_); }
  Error RecvMsg(google::protobuf::Message* m) override {
    Error err = stream_->RecvMsg(m);
    // The normal end of a stream passes unwrapped: it is no failure, so it gets no request ids.
    if (fendral::errors::Is(err, fendral::errors::EndOfInput())) return err;
    return WrapError(err, id_, header_);
  }
  const Context& context() const override { return stream_->context(); }

 private:
  std::shared_ptr<ClientStream> stream_;
  std::string id_;
  Metadata header_;
};

class RequestIDMiddleware : public api::grpc::middleware::ClientMiddleware {
 public:
  Error InterceptUnary(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                       google::protobuf::Message* reply, const Conn& conn, const UnaryInvoker& invoker,
                       const CallOptions& opts) override {
    // The retry interceptor of SDKDialOptions sits outside this middleware, so a retried attempt
    // enters here again and draws a new id.
    std::string id = sdk::retry::NewUUID();
    CallOptions with = opts;
    auto header = std::make_shared<Metadata>();
    // Added to a copy of the options, so header sinks the caller set stay in place.
    with.header.push_back(header);
    Error err = invoker(WithRequestID(ctx, id), method, request, reply, conn, with);
    return WrapError(err, id, *header);
  }

  fendral::errors::Result<std::shared_ptr<ClientStream>> InterceptStream(const Context& ctx, const StreamDesc& desc,
                                                                         const Conn& conn, const std::string& method,
                                                                         const Streamer& streamer,
                                                                         const CallOptions& opts) override {
    // No retry interceptor stands before streams, so one id covers the whole stream, and the
    // wrapper keeps it for errors that surface on a later send or receive.
    std::string id = sdk::retry::NewUUID();
    CallOptions with = opts;
    auto header = std::make_shared<Metadata>();
    with.header.push_back(header);
    auto stream = streamer(WithRequestID(ctx, id), desc, conn, method, with);
    if (!stream.ok()) return WrapError(stream.error(), id, *header);
    return std::shared_ptr<ClientStream>(std::make_shared<ClientStreamer>(*stream, id, *header));
  }
};

}  // namespace

std::shared_ptr<api::grpc::middleware::ClientMiddleware> NewRequestIDMiddleware() {
  return std::make_shared<RequestIDMiddleware>();
}

}  // namespace cli::framework
