/*
 * Stores a logger in a context and gives it back, with a shared do-nothing logger as the fallback.
 */
#include "api/pkg/log/ctxlog/ctxlog.h"

namespace api::log::ctxlog {

namespace {

// The context key; no other package uses it.
constexpr char kLoggerContextKey[] = "api.log.ctxlog.logger";

const std::shared_ptr<Logger>& NopLog() {
  static const auto* nop = new std::shared_ptr<Logger>(NewNop());
  return *nop;
}

}  // namespace

pkg::context::Context WithLogger(const pkg::context::Context& ctx, std::shared_ptr<Logger> logger) {
  // Wraps the pointer in a second one, so the const applies to the pointer and not to the logger.
  return ctx.WithValue(kLoggerContextKey, std::make_shared<const std::shared_ptr<Logger>>(std::move(logger)));
}

std::shared_ptr<Logger> ContextLogger(const pkg::context::Context& ctx) {
  auto held = ctx.Value<std::shared_ptr<Logger>>(kLoggerContextKey);
  // Covers both a missing key and a null logger stored under it.
  if (held && *held) return *held;
  return NopLog();
}

}  // namespace api::log::ctxlog
