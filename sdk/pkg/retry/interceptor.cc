#include "sdk/pkg/retry/interceptor.h"

#include <uuid/uuid.h>

#include <algorithm>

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

std::shared_ptr<const InterceptorOption> WithMax(int count) {
  return std::make_shared<InterceptorOption>([count](Options& o) { o.max_retry_count = count; });
}
std::shared_ptr<const InterceptorOption> WithCodes(std::vector<Code> codes) {
  return std::make_shared<InterceptorOption>([codes](Options& o) { o.retriable_codes = codes; });
}
std::shared_ptr<const InterceptorOption> WithBackoff(BackoffFunc backoff) {
  return std::make_shared<InterceptorOption>([backoff](Options& o) { o.backoff = backoff; });
}
std::shared_ptr<const InterceptorOption> WithUnlimitedRetriesFor(std::chrono::nanoseconds limit) {
  return std::make_shared<InterceptorOption>([limit](Options& o) { o.unlimited_for = limit; });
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

bool IsRetriable(const Options& o, const Error& err) {
  auto [status, found] = pkg::grpcstatus::FromError(err);
  Code code = status ? status->code : Code::kUnknown;
  return std::find(o.retriable_codes.begin(), o.retriable_codes.end(), code) != o.retriable_codes.end();
}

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
    Context ctx = AddIdempotencyToken(in_ctx);
    const auto started = pkg::context::Clock::now();
    const bool bounded_in_time = o.max_retry_count < 0 && o.unlimited_for.count() > 0;
    Error err = next(ctx, method, request, reply, conn, opts);
    for (int retry = 0; o.max_retry_count < 0 || retry < o.max_retry_count; ++retry) {
      if (!err) return nullptr;
      if (ctx.Done()) return ContextErrorToGRPCError(ctx.Err());
      if (!IsRetriable(o, err)) return err;
      const auto pause = o.backoff ? o.backoff(retry) : std::chrono::nanoseconds(0);
      if (bounded_in_time && pkg::context::Clock::now() + pause >= started + o.unlimited_for) return err;
      if (pause.count() > 0 && !ctx.Sleep(pause)) return ContextErrorToGRPCError(ctx.Err());
      err = next(ctx, method, request, reply, conn, opts);
    }
    return err;
  };
}

}  // namespace sdk::retry
