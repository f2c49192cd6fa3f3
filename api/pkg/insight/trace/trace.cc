/*
 * Makes the error once, on first use, and returns that same object every time.
 */
#include "api/pkg/insight/trace/trace.h"

namespace api::insight::trace {

const fendral::errors::Error& SpanContextNotFound() {
  static const auto* const err =
      new fendral::errors::Error(fendral::errors::Plain("SpanContext not found in Extract carrier"));
  return *err;
}

}  // namespace api::insight::trace
