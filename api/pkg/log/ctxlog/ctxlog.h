// The logger carried in a context, for code that gets a context but no
// logger; a context without one gives a logger that discards everything.
#pragma once

#include <memory>

#include "api/pkg/log/logger.h"
#include "pkg/context/context.h"

namespace api::log::ctxlog {

pkg::context::Context WithLogger(const pkg::context::Context& ctx, std::shared_ptr<Logger> logger);
std::shared_ptr<Logger> ContextLogger(const pkg::context::Context& ctx);

}  // namespace api::log::ctxlog
