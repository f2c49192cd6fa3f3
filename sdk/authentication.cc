#include "sdk/authentication.h"

#include <google/protobuf/util/time_util.h>

#include "api/pkg/log/logger.h"
#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;

namespace {

constexpr char kTokenCreate[] = "/zarvok.cloud.iam.v1.IamTokenService/Create";
constexpr char kTokenCreateForServiceAccount[] = "/zarvok.cloud.iam.v1.IamTokenService/CreateForServiceAccount";
constexpr char kEndpointList[] = "/zarvok.cloud.endpoint.ApiEndpointService/List";

bool NeedAuth(const std::string& method) { return method != kTokenCreate && method != kEndpointList; }

std::shared_ptr<api::log::Logger> Log() { return api::log::L()->Named("grpc"); }

std::string FormatTime(std::chrono::system_clock::time_point t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return google::protobuf::util::TimeUtil::ToString(google::protobuf::util::TimeUtil::NanosecondsToTimestamp(ns));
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
  if (!subject.empty()) Log()->Debug("Getting IAM Token for Service Account: " + subject.substr(3) + ". ");
  State state;
  {
    std::shared_lock lock(mutex_);
    if (auto it = subject_to_state_.find(subject); it != subject_to_state_.end()) state = it->second;
  }
  auto left = state.expires_at - now_();
  if (left > std::chrono::system_clock::duration::zero()) {
    Log()->Debug("IAM Token Cached. Expires in: " +
                 pkg::timeutil::FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()) + ". ");
    return state.token;
  }
  if (!state.token.empty()) {
    Log()->Debug("IAM Token expired at: " + FormatTime(state.expires_at) + ". Updating. ");
  } else {
    Log()->Debug("No IAM token cached. Creating.");
  }
  auto token = single_flight_.Do(subject, [&] { return UpdateToken(ctx, subject, state.version); });
  if (token.ok()) return token;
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
  if (!reply.ok()) return sdkerrors::WithMessage(reply.error(), "iam token create failed");
  std::chrono::system_clock::time_point expires_at;
  const auto& ts = reply->expires_at;
  if (ts && ts->seconds() >= -62135596800LL && ts->seconds() <= 253402300799LL && ts->nanos() >= 0 &&
      ts->nanos() <= 999999999) {
    expires_at = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(ts->seconds()) + std::chrono::nanoseconds(ts->nanos())));
  } else {
    Log()->Warn(std::string("invalid IAM Token expires_at: ") +
                (ts ? "the time is outside the years 1 to 9999" : "the reply gives no expiry time"));
    expires_at = now_() + std::chrono::seconds(60);
  }
  std::unique_lock lock(mutex_);
  subject_to_state_[subject] = State{reply->iam_token, expires_at, seen_version + 1};
  return reply->iam_token;
}

Result<Context> IamTokenMiddleware::ContextWithAuthMetadata(const Context& ctx, const std::string& method,
                                                           const grpcclient::CallOptions& opts) {
  if (!NeedAuth(method)) return ctx;
  Log()->Debug("Getting IAM Token for " + method);
  ORU_ASSIGN_OR_RETURN(std::string token, GetIAMToken(ctx, method == kTokenCreateForServiceAccount, opts));
  Log()->Debug("Got IAM Token, set 'authorization' header.");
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
