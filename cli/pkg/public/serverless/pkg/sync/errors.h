// The errors of the serverless platform's channel helpers, made on first use
// so they cost nothing at start-up. Nothing in the tool returns them.
//
// The namespace is not `pkg`, which would hide the top-level ::pkg.
#pragma once

#include "fendral/errors/error.h"

namespace cli::public_::serverless::pkgsync {

// A value was sent to, or awaited from, a channel that is closed.
const fendral::errors::Error& ErrChannelClosed();
// A channel was closed a second time.
const fendral::errors::Error& ErrAlreadyClosed();

}  // namespace cli::public_::serverless::pkgsync
