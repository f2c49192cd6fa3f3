// Tracing: the errors of carrying a span between processes. Nothing in the
// tool traces yet.
#pragma once

#include "fendral/errors/error.h"

namespace api::insight::trace {

// A carrier handed to extraction holds no span context.
const fendral::errors::Error& SpanContextNotFound();

}  // namespace api::insight::trace
