#include "sdk/authentication.h"

#include <algorithm>
#include <optional>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "api/pkg/log/time_layout.h"
#include "fendral/errors/wrapper.h"
#include "pkg/genutil/utf8.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk {

// The middleware's lines go to the runtime's log, as the dialer's do: into
// the trace log, and onto standard error with --debug-grpc.
using api::log::Level;
using api::log::grpcbridge::Forward;
using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;

namespace {

constexpr char kTokenCreate[] = "/zarvok.cloud.iam.v1.IamTokenService/Create";
constexpr char kTokenCreateForServiceAccount[] = "/zarvok.cloud.iam.v1.IamTokenService/CreateForServiceAccount";
constexpr char kEndpointList[] = "/zarvok.cloud.endpoint.ApiEndpointService/List";

bool NeedAuth(const std::string& method) { return method != kTokenCreate && method != kEndpointList; }

// "2024-03-05 14:07:09.0421 +0000 UTC".
std::string FormatTime(std::chrono::system_clock::time_point t) {
  return api::log::FormatTime(t, "%Y-%m-%d %H:%M:%S%9F %z %A");
}

// A timestamp on the system clock, whose range (a few centuries around
// 1970) is narrower than a timestamp's: a time beyond it either way becomes
// the clock's own first or last second.
std::chrono::system_clock::time_point ClockTime(const google::protobuf::Timestamp& ts) {
  using std::chrono::system_clock;
  constexpr int64_t kFirst =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::time_point::min().time_since_epoch()).count() + 1;
  constexpr int64_t kLast =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::time_point::max().time_since_epoch()).count() - 1;
  const int64_t seconds = std::clamp<int64_t>(ts.seconds(), kFirst, kLast);
  const int32_t nanos = seconds == ts.seconds() ? ts.nanos() : 0;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(std::chrono::seconds(seconds) +
                                                                                     std::chrono::nanoseconds(nanos)));
}

// Why a reply's expiry is no valid timestamp, or null when it is one: its
// seconds lie from the start of year 1 to the end of year 9999.
const char* InvalidExpiry(const std::optional<google::protobuf::Timestamp>& ts) {
  constexpr int64_t kFirst = -62135596800LL, kLast = 253402300799LL;
  if (!ts) return "the reply gives no expiry time";
  if (ts->seconds() < kFirst || ts->seconds() > kLast) return "the time is outside the years 1 to 9999";
  if (ts->nanos() < 0 || ts->nanos() > 999999999) return "the nanoseconds are outside 0 to 999999999";
  return nullptr;
}

}  // namespace

Result<IamTokenMiddleware::Subject> IamTokenMiddleware::CallAuthSubject(const Context& ctx, bool service_account_request,
                                                                        const grpcclient::CallOptions& opts) {
  if (service_account_request) return Subject();
  const WithServiceAccountID* last = nullptr;
  for (const auto& extra : opts.extras) {
    if (auto* o = dynamic_cast<const WithServiceAccountID*>(extra.get())) last = o;
  }
  if (last == nullptr) return Subject();
  auto id = last->getter()(ctx);
  if (!id.ok()) return fendral::errors::Newf("error getting SA for delegation: {}", fendral::errors::TextOf(id.error()));
  return "sa:" + *id;
}

Result<std::string> IamTokenMiddleware::GetIAMToken(const Context& ctx, bool service_account_request,
                                                    const grpcclient::CallOptions& opts) {
  ORU_ASSIGN_OR_RETURN(Subject subject, CallAuthSubject(ctx, service_account_request, opts));
  if (!subject.empty()) Forward(Level::kInfo, "Getting IAM Token for Service Account: " + subject.substr(3) + ". ");
  State state;
  {
    std::shared_lock lock(mutex_);
    if (auto it = subject_to_state_.find(subject); it != subject_to_state_.end()) state = it->second;
  }
  // Compared before subtracting: an expiry at either end of the clock's
  // range leaves no room for the difference the other way.
  const auto now = now_();
  if (state.expires_at > now) {
    const auto left = state.expires_at - now;
    Forward(Level::kInfo,
            "IAM Token Cached. Expires in: " +
                pkg::timeutil::FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()) +
                ". ");
    return state.token;
  }
  if (!state.token.empty()) {
    Forward(Level::kInfo, "IAM Token expired at: " + FormatTime(state.expires_at) + ". Updating. ");
  } else {
    Forward(Level::kInfo, "No IAM token cached. Creating.");
  }
  // Waiting for the token that another call is getting is no answer of this
  // call's server, and that call may be waiting for a person to sign in: the
  // wait does not count against this call's answer bounds. The other call's
  // own bounds end a token service that stalls, and the wait with it.
  std::optional<pkg::context::PersonWait> shared_wait;
  auto token = single_flight_.Do(
      subject, [&] { return UpdateToken(ctx, subject, state.version); }, [&] { shared_wait.emplace(ctx); });
  shared_wait.reset();
  if (token.ok()) return token;
  if (pkg::genutil::FindInvalidUTF8(token.error())) return token.error();
  auto [status, found] = pkg::grpcstatus::FromError(token.error());
  if (status && status->code == pkg::grpcstatus::Code::kUnauthenticated) return token.error();
  return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnauthenticated, fendral::errors::TextOf(token.error()));
}

Result<std::string> IamTokenMiddleware::UpdateToken(const Context& ctx, const Subject& subject, int64_t seen_version) {
  {
    std::shared_lock lock(mutex_);
    auto it = subject_to_state_.find(subject);
    int64_t version = it == subject_to_state_.end() ? 0 : it->second.version;
    if (version != seen_version) return it->second.token;
  }
  // The token request is a call of its own: the key that marks the attempts
  // of the call being authorised stays with that call.
  const Context token_ctx = ctx.WithoutOutgoingMetadata("idempotency-key");
  auto reply = subject.empty() ? authenticator_->CreateIAMToken(token_ctx)
                               : authenticator_->CreateIAMTokenForServiceAccount(token_ctx, subject.substr(3));
  // The token goes into a header of every call: an empty one, or one no
  // header may carry, the authenticator refuses where it reads it, for the
  // commands that print it too.
  if (!reply.ok()) return sdkerrors::WithMessage(reply.error(), "iam token create failed");
  std::chrono::system_clock::time_point expires_at;
  if (const char* invalid = InvalidExpiry(reply->expires_at)) {
    Forward(Level::kWarn, std::string("invalid IAM Token expires_at: ") + invalid);
    expires_at = now_() + std::chrono::seconds(60);
  } else {
    expires_at = ClockTime(*reply->expires_at);
  }
  std::unique_lock lock(mutex_);
  subject_to_state_[subject] = State{reply->iam_token, expires_at, seen_version + 1};
  return reply->iam_token;
}

Result<Context> IamTokenMiddleware::ContextWithAuthMetadata(const Context& ctx, const std::string& method,
                                                           const grpcclient::CallOptions& opts) {
  if (!NeedAuth(method)) return ctx;
  Forward(Level::kInfo, "Getting IAM Token for " + method);
  ORU_ASSIGN_OR_RETURN(std::string token, GetIAMToken(ctx, method == kTokenCreateForServiceAccount, opts));
  Forward(Level::kInfo, "Got IAM Token, set 'authorization' header.");
  return ctx.WithOutgoingMetadata("authorization", "Bearer " + token);
}

grpcclient::UnaryInterceptor IamTokenMiddleware::UnaryInterceptor() {
  return [this](const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                google::protobuf::Message* reply, const grpcclient::Conn& conn, const grpcclient::UnaryInvoker& next,
                const grpcclient::CallOptions& opts) -> Error {
    auto with = ContextWithAuthMetadata(ctx, method, opts);
    if (!with.ok()) return with.error();
    return next(*with, method, request, reply, conn, opts);
  };
}

grpcclient::StreamInterceptor IamTokenMiddleware::StreamInterceptor() {
  return [this](const Context& ctx, const grpcclient::StreamDesc& desc, const grpcclient::Conn& conn,
                const std::string& method, const grpcclient::Streamer& next,
                const grpcclient::CallOptions& opts) -> Result<std::shared_ptr<grpcclient::ClientStream>> {
    auto with = ContextWithAuthMetadata(ctx, method, opts);
    if (!with.ok()) return with.error();
    return next(*with, desc, conn, method, opts);
  };
}

}  // namespace sdk
