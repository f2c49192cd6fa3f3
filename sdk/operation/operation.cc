/*
 * Polls a long-running operation through an OperationServiceClient until its message is done, then
 * hands out the result as a message or an error. The accessors read the state held in proto_,
 * which Poll and Cancel replace whole; WaitInterval loops over Poll and sleeps between polls for
 * the server's interval or else the caller's. Responses and metadata arrive as Any and are decoded
 * by type name through the message registry. A handle has no lock of its own, so a call that
 * changes it must not overlap with others.
 */
#include "sdk/operation/operation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"
#include "zarvok/cloud/operation/operation_service.oru.pb.h"

namespace sdk::operation {

namespace {

class GeneratedClient : public OperationServiceClient {
 public:
  explicit GeneratedClient(grpcclient::ConnGetter get_conn) : client_(std::move(get_conn)) {}
  Result<OperationMessage> Get(const pkg::context::Context& ctx,
                               const ::zarvok::cloud::operation::GetOperationRequest& request,
                               const grpcclient::CallOptions& opts) override {
    return client_.Get(ctx, request, opts);
  }
  Result<OperationMessage> Cancel(const pkg::context::Context& ctx,
                                  const ::zarvok::cloud::operation::CancelOperationRequest& request,
                                  const grpcclient::CallOptions& opts) override {
    return client_.Cancel(ctx, request, opts);
  }

 private:
  ::zarvok::cloud::operation::OperationServiceClient client_;
};

// NotFound is the one status a wait forgives; WaitInterval counts how often.
bool ShouldRetry(const Error& err) {
  auto [status, found] = pkg::grpcstatus::FromError(err);
  return found && status && status->code == pkg::grpcstatus::Code::kNotFound;
}

// The longest wait between two polls that a server may ask for; a longer
// one, however many seconds it names, waits this long.
constexpr std::chrono::seconds kMaxPollInterval{3600};
// A wait of zero or less asks for the next poll at once. That holds for one
// poll of a wait; every later one waits this long, so a server that always
// asks for 0 is not polled in a busy loop.
constexpr std::chrono::seconds kMinRepeatedPollInterval{1};

// The server's suggested interval in whole seconds, if it sent one that
// parses, at most kMaxPollInterval.
std::optional<std::chrono::nanoseconds> PollInterval(const grpcclient::Metadata& header) {
  auto it = header.find("x-operation-poll-interval");
  if (it == header.end() || it->second.empty()) return std::nullopt;
  const std::string& v = it->second.front();
  // A sign needs a digit after it: "+5" gives i = 1 and goes on, while "-" alone and an empty
  // value have i equal to the size and count as no interval.
  size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
  if (i == v.size()) return std::nullopt;
  // strtoll alone would skip leading spaces and stop quietly at the first odd character, reading
  // "5s" as 5. With this check "5s" and "1.5" fall back to the caller's interval.
  for (size_t k = i; k < v.size(); ++k) {
    if (v[k] < '0' || v[k] > '9') return std::nullopt;
  }
  errno = 0;
  long long seconds = std::strtoll(v.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  // "86400" becomes 3600 s and "-3" becomes 0. Clamping before the conversion to nanoseconds keeps
  // a huge count of seconds from overflowing.
  return std::chrono::seconds(std::clamp<long long>(seconds, 0, kMaxPollInterval.count()));
}

}  // namespace

std::shared_ptr<OperationServiceClient> NewOperationServiceClient(grpcclient::ConnGetter get_conn) {
  return std::make_shared<GeneratedClient>(std::move(get_conn));
}

Operation::Operation(std::shared_ptr<OperationServiceClient> client, OperationMessage proto)
    : client_(std::move(client)), proto_(std::move(proto)) {
  sleep_ = [](const pkg::context::Context& ctx, std::chrono::nanoseconds d) { return ctx.Sleep(d); };
}

std::chrono::system_clock::time_point Operation::CreatedAt() const {
  const auto& ts = proto_.created_at();
  return std::chrono::system_clock::time_point(std::chrono::seconds(ts.seconds()) +
                                               std::chrono::nanoseconds(ts.nanos()));
}

Result<std::unique_ptr<google::protobuf::Message>> UnmarshalAny(const google::protobuf::Any& any) {
  if (any.type_url().empty() && any.value().empty()) return std::unique_ptr<google::protobuf::Message>();
  // "type.googleapis.com/google.protobuf.Duration" gives "google.protobuf.Duration". Without a
  // slash rfind returns npos, npos + 1 wraps to 0, and the whole text is the name.
  std::string name = any.type_url().substr(any.type_url().rfind('/') + 1);
  const google::protobuf::Message* prototype = pkg::protoregistry::Prototype(name);
  if (!prototype) return fendral::errors::Plain(fmt::format("unknown message type {}", name));
  // The prototype stays with the registry; New makes a separate message that the caller owns.
  std::unique_ptr<google::protobuf::Message> msg(prototype->New());
  if (!msg->ParseFromString(any.value())) {
    return fendral::errors::Plain(fmt::format("the {} value is not valid binary data", name));
  }
  return msg;
}

Result<std::unique_ptr<google::protobuf::Message>> Operation::Metadata() const {
  if (!proto_.has_metadata()) return std::unique_ptr<google::protobuf::Message>();
  return UnmarshalAny(proto_.metadata());
}

const google::protobuf::Any* Operation::RawResponse() const {
  // The pointer leads into proto_, so it must not be kept across a Poll, Cancel or Wait, or beyond
  // the handle's life.
  return proto_.has_response() ? &proto_.response() : nullptr;
}

Result<std::unique_ptr<google::protobuf::Message>> Operation::Response() const {
  const google::protobuf::Any* any = RawResponse();
  if (!any) return std::unique_ptr<google::protobuf::Message>();
  return UnmarshalAny(*any);
}

std::optional<pkg::grpcstatus::Status> Operation::ErrorStatus() const {
  if (!proto_.has_error()) return std::nullopt;
  const auto& e = proto_.error();
  pkg::grpcstatus::Status status;
  status.code = static_cast<pkg::grpcstatus::Code>(e.code());
  status.message = e.message();
  status.details = e.SerializeAsString();
  return status;
}

Error Operation::Err() const {
  auto status = ErrorStatus();
  // An error field with code 0 is no failure here, so Wait returns null for it, while Failed looks
  // at the field's presence alone.
  if (!status || status->code == pkg::grpcstatus::Code::kOk) return nullptr;
  return pkg::grpcstatus::Error(*status);
}

bool Operation::Ok() const { return proto_.done() && proto_.has_response(); }
bool Operation::Failed() const { return proto_.done() && proto_.has_error(); }

Error Operation::Poll(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts) {
  ::zarvok::cloud::operation::GetOperationRequest request;
  request.set_operation_id(Id());
  // The reply goes into a local first, so a failed call or a foreign id leaves the last good state
  // in proto_.
  ORU_ASSIGN_OR_RETURN(auto polled, client_->Get(ctx, request, opts));
  // Another operation's state is no answer about this one: taking it would
  // report that operation's result as this one's.
  if (polled.id() != request.operation_id()) {
    return fendral::errors::Newf("the poll of operation {} was answered with {}", request.operation_id(),
                                 polled.id().empty() ? "an operation without an id" : "operation " + polled.id());
  }
  proto_ = std::move(polled);
  return nullptr;
}

Error Operation::Cancel(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts) {
  ::zarvok::cloud::operation::CancelOperationRequest request;
  request.set_operation_id(Id());
  // The reply becomes the held state. It need not be done yet, so a caller who wants the final
  // result still has to wait.
  ORU_ASSIGN_OR_RETURN(proto_, client_->Cancel(ctx, request, opts));
  return nullptr;
}

Error Operation::Wait(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts) {
  return WaitInterval(ctx, std::chrono::seconds(1), opts);
}

Error Operation::WaitInterval(const pkg::context::Context& ctx, std::chrono::nanoseconds interval,
                              const grpcclient::CallOptions& opts) {
  auto header = std::make_shared<grpcclient::Metadata>();
  // The copy keeps the extra header map out of the caller's own options; the client fills that map
  // through the shared pointer.
  grpcclient::CallOptions with_header = opts;
  with_header.header.push_back(header);
  // Counted over the whole wait and not reset by a good poll, so the fourth NotFound ends it.
  int not_found = 0;
  bool polled_at_once = false;
  while (!proto_.done()) {
    // Without this, a poll answered without the header would reuse the interval of the poll
    // before.
    header->clear();
    if (Error err = Poll(ctx, with_header)) {
      if (not_found < 3 && ShouldRetry(err)) {
        // A forgiven NotFound leaves proto_ as it was, so control falls through to the sleep below
        // and then polls again.
        ++not_found;
      } else {
        return sdkerrors::WithMessage(err, fmt::format("operation (id={}) poll fail", Id()));
      }
    }
    if (proto_.done()) break;
    std::chrono::nanoseconds wait = PollInterval(*header).value_or(interval);
    // A caller's interval of zero or less ends up here too. For the answers "0", "0" the first
    // skips the sleep and the second waits 1 s.
    if (wait <= std::chrono::nanoseconds::zero()) {
      if (!polled_at_once) {
        polled_at_once = true;
        continue;
      }
      wait = kMinRepeatedPollInterval;
    }
    if (!sleep_(ctx, wait)) {
      // A sleep function set from outside may return false while the context has no error;
      // Canceled then keeps the returned error from being null.
      Error done = ctx.Err() ? ctx.Err() : pkg::context::Canceled();
      return sdkerrors::WithMessage(done, fmt::format("operation (id={}) wait context done", Id()));
    }
  }
  Error failed = Err();
  if (!failed) return nullptr;
  return sdkerrors::WithMessage(failed, fmt::format("operation (id={}) failed", Id()));
}

}  // namespace sdk::operation
