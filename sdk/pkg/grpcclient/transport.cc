#include "sdk/pkg/grpcclient/transport.h"

#include <cstring>
#include <optional>

#include <google/protobuf/message.h>
#include <grpc/grpc.h>
#include <grpc/slice.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/completion_queue_tag.h>

#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/grpcclient/conn.h"
#include "sdk/pkg/grpcclient/message_codec.h"

namespace sdk::grpcclient {

namespace {

Metadata FromMultimap(const std::multimap<grpc::string_ref, grpc::string_ref>& in) {
  Metadata out;
  for (const auto& [k, v] : in) out[std::string(k.data(), k.size())].emplace_back(v.data(), v.size());
  return out;
}

std::string SliceText(const grpc_slice& slice) {
  return std::string(reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(slice)), GRPC_SLICE_LENGTH(slice));
}

// Receives a call's final status through the runtime's core, which hands
// over the code as the number the server sent. The runtime's C++ layer
// would load it as its enumeration of the known codes, whose range a number
// past them (a peer may send any) lies outside; here it is copied as a
// plain number. The completion arrives on the call's queue with this as
// its tag.
class StatusReceiver final : public grpc::internal::CompletionQueueTag {
 public:
  StatusReceiver() { grpc_metadata_array_init(&trailer_); }
  ~StatusReceiver() override {
    grpc_metadata_array_destroy(&trailer_);
    grpc_slice_unref(details_);
  }
  StatusReceiver(const StatusReceiver&) = delete;
  StatusReceiver& operator=(const StatusReceiver&) = delete;

  // False when the core refused to start the receive (it then never completes).
  bool Start(grpc_call* call) {
    grpc_op op;
    std::memset(&op, 0, sizeof op);
    op.op = GRPC_OP_RECV_STATUS_ON_CLIENT;
    op.data.recv_status_on_client.trailing_metadata = &trailer_;
    op.data.recv_status_on_client.status = &code_;
    op.data.recv_status_on_client.status_details = &details_;
    return grpc_call_start_batch(call, &op, 1, static_cast<grpc::internal::CompletionQueueTag*>(this), nullptr) ==
           GRPC_CALL_OK;
  }

  bool FinalizeResult(void** /*tag*/, bool* /*status*/) override { return true; }

  // After the completion: the status, and the trailer into `trailer`.
  pkg::grpcstatus::Status Take(Metadata& trailer) const {
    static_assert(sizeof(code_) == sizeof(int));
    int code = 0;
    std::memcpy(&code, &code_, sizeof code);
    for (size_t i = 0; i < trailer_.count; ++i) {
      trailer[SliceText(trailer_.metadata[i].key)].push_back(SliceText(trailer_.metadata[i].value));
    }
    pkg::grpcstatus::Status status{.code = static_cast<pkg::grpcstatus::Code>(code), .message = SliceText(details_)};
    if (auto it = trailer.find("grpc-status-details-bin"); it != trailer.end()) status.details = it->second.front();
    return status;
  }

 private:
  grpc_metadata_array trailer_;
  grpc_status_code code_ = GRPC_STATUS_OK;
  grpc_slice details_ = grpc_empty_slice();
};

// The status error of a call whose context has ended: CANCELLED with
// "context canceled", or DEADLINE_EXCEEDED; null while the context is live.
Error EndedContextError(const Context& ctx) {
  Error err = ctx.Err();
  if (!err) return nullptr;
  bool deadline = fendral::errors::TextOf(err) == "context deadline exceeded";
  return pkg::grpcstatus::Error(deadline ? pkg::grpcstatus::Code::kDeadlineExceeded : pkg::grpcstatus::Code::kCanceled,
                                fendral::errors::TextOf(err));
}

// The status error of a call on a connection the SDK has shut down.
Error ClosedConnError() {
  return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnavailable, "the connection to the server is already closed");
}

// The runtime's words for a connection whose keepalive ping got no answer.
constexpr std::string_view kKeepaliveFailure = "keepalive watchdog timeout";

// A call's failed status; a call that the context's cancellation ended fails
// as that context does, one whose connection went silent says so.
Error CallError(pkg::grpcstatus::Status status, const Context& ctx) {
  using pkg::grpcstatus::Code;
  if (status.code == Code::kCanceled) {
    if (Error err = EndedContextError(ctx)) return err;
  }
  if (status.code == Code::kUnavailable && status.message == kKeepaliveFailure) {
    return pkg::grpcstatus::Error(
        Code::kUnavailable, "the connection to the server went silent: a keepalive ping got no answer within " +
                                pkg::timeutil::FormatDuration(std::chrono::nanoseconds(kKeepaliveTimeout).count()));
  }
  return pkg::grpcstatus::Error(std::move(status));
}

void Deliver(const grpc::ClientContext& client, const Metadata& trailer, const CallOptions& opts) {
  if (!opts.header.empty()) {
    Metadata header = FromMultimap(client.GetServerInitialMetadata());
    for (const auto& sink : opts.header) *sink = header;
  }
  for (const auto& sink : opts.trailer) *sink = trailer;
}

// A stream driven synchronously over the generic async API: every operation
// is started and then awaited on the stream's own completion queue.
class GenericClientStream : public ClientStream {
 public:
  // With `lent`, each message sent lends it its large held bytes
  // (EncodeMessage): the messages then outlive `lent`, which outlives the
  // stream.
  GenericClientStream(const Context& ctx, const Conn& conn, const std::string& method, CallOptions opts,
                      LentBytes* lent = nullptr)
      : ctx_(ctx), opts_(std::move(opts)), lent_(lent), stub_(conn.channel()) {
    SetUpClientContext(client_, ctx_);
    call_ = stub_.PrepareCall(&client_, method, &cq_);
    // A blocked operation ends as soon as the context is canceled.
    on_cancel_ = ctx_.OnCancel([this] { client_.TryCancel(); });
  }
  // Dropping an open stream cancels it.
  ~GenericClientStream() override {
    on_cancel_.Reset();
    if (!finished_) client_.TryCancel();
    if (!finished_ && started_) {
      StatusReceiver ignored;
      if (ignored.Start(client_.c_call())) Await();
    }
    cq_.Shutdown();
    void* tag;
    bool ok;
    while (cq_.Next(&tag, &ok)) {
    }
  }

  Error Start() {
    call_->StartCall(Tag());
    started_ = true;
    if (!Await()) return FinishWithStatus();
    return nullptr;
  }

  Result<Metadata> Header() override {
    if (!header_received_) {
      if (failed_) return failed_;
      call_->ReadInitialMetadata(Tag());
      const bool ok = Await();
      header_received_ = true;
      if (!ok) return FinishWithStatus();
    }
    return FromMultimap(client_.GetServerInitialMetadata());
  }

  Metadata Trailer() override { return finished_ ? trailer_ : Metadata{}; }

  // Every message the run sends passes here: what masking hides of it is a
  // secret of the run before it leaves.
  Error SendMsg(const google::protobuf::Message& message) override {
    if (failed_) return failed_;
    pkg::logutil::RegisterMaskedSecrets(message);
    grpc::ByteBuffer buffer = EncodeMessage(message, lent_);
    call_->Write(buffer, Tag());
    if (!Await()) return FinishWithStatus();
    return nullptr;
  }

  // Every message the run receives passes here: what masking hides of it
  // is a secret of the run before any line (the reply's own, with its
  // header) tells of it.
  Error RecvMsg(google::protobuf::Message* message) override {
    if (failed_) return failed_;
    grpc::ByteBuffer buffer;
    call_->Read(&buffer, Tag());
    bool ok = Await();
    header_received_ = true;
    if (!ok) {
      Error err = FinishWithStatus();
      return err ? err : fendral::errors::EndOfInput();
    }
    ORU_RETURN_IF_ERROR(DecodeMessage(buffer, message));
    pkg::logutil::RegisterReceivedSecrets(*message);
    return nullptr;
  }

  Error CloseSend() override {
    if (failed_ || closed_send_) return nullptr;
    closed_send_ = true;
    call_->WritesDone(Tag());
    Await();
    return nullptr;
  }

  const Context& context() const override { return ctx_; }

 private:
  void* Tag() { return this; }
  bool Await() {
    void* tag;
    bool ok = false;
    cq_.Next(&tag, &ok);
    return ok;
  }
  // Reads the final status after a failed operation; EndOfInput when OK.
  // The header is received first where no operation has received it yet.
  Error FinishWithStatus() {
    if (finished_) return failed_;
    if (!header_received_) {
      call_->ReadInitialMetadata(Tag());
      Await();
      header_received_ = true;
    }
    StatusReceiver receiver;
    pkg::grpcstatus::Status status{.code = pkg::grpcstatus::Code::kInternal,
                                   .message = "the call's status could not be received"};
    if (receiver.Start(client_.c_call())) {
      Await();
      status = receiver.Take(trailer_);
    }
    finished_ = true;
    failed_ = status.ok() ? nullptr : CallError(std::move(status), ctx_);
    Deliver(client_, trailer_, opts_);
    return failed_;
  }

  Context ctx_;
  CallOptions opts_;
  LentBytes* lent_;
  grpc::GenericStub stub_;
  grpc::ClientContext client_;
  grpc::CompletionQueue cq_;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> call_;
  bool started_ = false;
  bool finished_ = false;
  bool closed_send_ = false;
  bool header_received_ = false;
  Metadata trailer_;
  Error failed_;
  pkg::context::CancelRegistration on_cancel_;
};

}  // namespace

std::optional<size_t> IllegalHeaderByte(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(value[i]);
    if (b < 0x20 || b > 0x7E) return i;
  }
  return std::nullopt;
}

Error CheckOutgoingMetadata(const Context& ctx) {
  for (const auto& [key, value] : ctx.OutgoingMetadata()) {
    // Binary values travel encoded; only text values must be printable.
    if (key.ends_with("-bin")) continue;
    if (auto at = IllegalHeaderByte(value)) {
      return fendral::errors::Newf(
          "the call header \"{}\" holds a character that no header may carry (byte 0x{:02x} at position {}); "
          "the call was not sent",
          key, static_cast<unsigned char>(value[*at]), *at + 1);
    }
  }
  return nullptr;
}

void SetUpClientContext(grpc::ClientContext& client, const Context& ctx) {
  for (const auto& [key, value] : ctx.OutgoingMetadata()) client.AddMetadata(key, value);
  if (auto deadline = ctx.Deadline()) {
    auto left = *deadline - pkg::context::Clock::now();
    client.set_deadline(std::chrono::system_clock::now() +
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(left));
  }
}

Error UnaryTransport(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                     google::protobuf::Message* reply, const Conn& conn, const CallOptions& opts) {
  if (Error err = EndedContextError(ctx)) return err;
  if (conn.closed()) return ClosedConnError();
  ORU_RETURN_IF_ERROR(CheckOutgoingMetadata(ctx));
  // The request outlives the call: the bytes it holds are lent to what is
  // sent rather than copied, and given back before it returns.
  LentBytes lent;
  // Driven as a stream, so that a reply of more than one message is seen
  // (and refused) rather than left unread with the call waiting on it.
  GenericClientStream call(ctx, conn, method, opts, &lent);
  ORU_RETURN_IF_ERROR(call.Start());
  ORU_RETURN_IF_ERROR(call.SendMsg(request));
  ORU_RETURN_IF_ERROR(call.CloseSend());
  Error err = call.RecvMsg(reply);
  if (fendral::errors::Is(err, fendral::errors::EndOfInput())) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal, "the server ended the call without a reply");
  }
  if (err) return err;
  std::unique_ptr<google::protobuf::Message> extra(reply->New());
  err = call.RecvMsg(extra.get());
  if (fendral::errors::Is(err, fendral::errors::EndOfInput())) return nullptr;
  if (err) return err;
  return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal,
                                "the server answered a call that has one reply with more than one");
}

Result<std::shared_ptr<ClientStream>> StreamTransport(const Context& ctx, const StreamDesc& desc, const Conn& conn,
                                                      const std::string& method, const CallOptions& opts) {
  // No stream opens on a context that has ended.
  if (Error err = EndedContextError(ctx)) return err;
  if (conn.closed()) return ClosedConnError();
  ORU_RETURN_IF_ERROR(CheckOutgoingMetadata(ctx));
  auto stream = std::make_shared<GenericClientStream>(ctx, conn, method, opts);
  ORU_RETURN_IF_ERROR(stream->Start());
  return std::shared_ptr<ClientStream>(stream);
}

}  // namespace sdk::grpcclient
