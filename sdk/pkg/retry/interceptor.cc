#include "sdk/pkg/retry/interceptor.h"

#include <uuid/uuid.h>

#include <algorithm>

#include "pkg/timeutil/duration.h"

namespace sdk::retry {

using grpcclient::CallOptions;
using grpcclient::Context;
using grpcclient::Error;
using pkg::grpcstatus::Code;

std::string NewUUID() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

std::shared_ptr<const InterceptorOption> WithMax(int64_t count) {
  return std::make_shared<InterceptorOption>([count](Options& o) { o.max_retry_count = count; });
}
std::shared_ptr<const InterceptorOption> WithCodes(std::vector<Code> codes) {
  return std::make_shared<InterceptorOption>([codes](Options& o) { o.retriable_codes = codes; });
}
std::shared_ptr<const InterceptorOption> WithBackoff(BackoffFunc backoff) {
  return std::make_shared<InterceptorOption>([backoff](Options& o) { o.backoff = backoff; });
}
std::shared_ptr<const InterceptorOption> WithTimeLimit(std::chrono::nanoseconds limit) {
  return std::make_shared<InterceptorOption>([limit](Options& o) { o.time_limit = limit; });
}

namespace {

Error ContextErrorToGRPCError(const Error& err) {
  std::string text = fendral::errors::TextOf(err);
  Code code = Code::kUnknown;
  if (fendral::errors::Is(err, pkg::context::DeadlineExceeded())) code = Code::kDeadlineExceeded;
  if (fendral::errors::Is(err, pkg::context::Canceled())) code = Code::kCanceled;
  return pkg::grpcstatus::Error(code, text);
}

Context AddIdempotencyToken(const Context& ctx) {
  for (const auto& [k, v] : ctx.OutgoingMetadata()) {
    if (k == "idempotency-key") return ctx;
  }
  return ctx.WithOutgoingMetadata("idempotency-key", NewUUID());
}

Code CodeOf(const Error& err) {
  auto [status, found] = pkg::grpcstatus::FromError(err);
  return status ? status->code : Code::kUnknown;
}

bool IsRetriable(const Options& o, const Error& err) {
  return std::find(o.retriable_codes.begin(), o.retriable_codes.end(), CodeOf(err)) != o.retriable_codes.end();
}

// The status of a call that its time limit ended, with the error of the
// attempt it cut short as its cause: what the inner steps put on that error
// (the attempt's request ids) stays with the call's.
class TimeLimitError : public pkg::grpcstatus::StatusError {
 public:
  TimeLimitError(pkg::grpcstatus::Status status, Error attempt)
      : StatusError(std::move(status)), attempt_(std::move(attempt)) {}
  bool IsCauser() const override { return true; }
  Error Cause() const override { return attempt_; }

 private:
  Error attempt_;
};

}  // namespace

grpcclient::UnaryInterceptor Interceptor(const std::vector<std::shared_ptr<const InterceptorOption>>& options) {
  Options base;
  for (const auto& o : options) o->Apply(base);
  return [base](const Context& in_ctx, const std::string& method, const google::protobuf::Message& request,
                google::protobuf::Message* reply, const grpcclient::Conn& conn, const grpcclient::UnaryInvoker& next,
                const CallOptions& opts) -> Error {
    Options o = base;
    for (const auto& extra : opts.extras) {
      if (auto* io = dynamic_cast<const InterceptorOption*>(extra.get())) io->Apply(o);
    }
    // A call that is never repeated needs no key to be repeated safely.
    Context ctx = o.max_retry_count == 0 ? in_ctx : AddIdempotencyToken(in_ctx);
    const bool limited = o.time_limit.count() > 0;
    // The attempts run under the time limit, as a bound on the server's
    // answers: a sign-in that waits for the user in the browser does not use
    // it up. The caller's own end stays the caller's.
    Context attempt_ctx = limited ? ctx.WithAnswerBound(o.time_limit) : ctx;
    const auto attempt = [&]() -> Error {
      Error err = next(attempt_ctx, method, request, reply, conn, opts);
      if (err && limited && CodeOf(err) == Code::kDeadlineExceeded && attempt_ctx.Done() && !ctx.Done()) {
        const std::string limit = pkg::timeutil::FormatDuration(o.time_limit.count());
        return std::make_shared<TimeLimitError>(
            pkg::grpcstatus::Status{.code = Code::kDeadlineExceeded,
                                    .message = "no answer from the server within " + limit + ", retries included"},
            err);
      }
      return err;
    };
    Error err = attempt();
    for (int64_t retry = 0; o.max_retry_count < 0 || retry < o.max_retry_count; ++retry) {
      if (!err) return nullptr;
      if (ctx.Done()) return ContextErrorToGRPCError(ctx.Err());
      if (!IsRetriable(o, err)) return err;
      const auto pause = o.backoff ? o.backoff(retry) : std::chrono::nanoseconds(0);
      if (limited && pkg::context::Clock::now() + pause >= *attempt_ctx.AnswerBoundEnd()) return err;
      if (pause.count() > 0 && !ctx.Sleep(pause)) return ContextErrorToGRPCError(ctx.Err());
      err = attempt();
    }
    return err;
  };
}

}  // namespace sdk::retry
