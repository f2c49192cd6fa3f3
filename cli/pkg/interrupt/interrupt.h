// The process's interrupt (SIGINT) listener, shared by everything that a
// user ends with Ctrl-C: an operation wait, a followed log stream. The first
// interrupt cancels every context registered so far and restores the default
// handling, so a second one ends the process.
//
//   auto [ctx, cancel] = parent.WithCancel();
//   interrupt::CancelOnInterrupt(cancel);
//   ... if (ctx.Done()) the user interrupted ...
#pragma once

#include "pkg/context/context.h"

namespace cli::interrupt {

// Installs the listener on first use. After the first interrupt a new
// registration is dropped: the user has already asked the run to end.
void CancelOnInterrupt(pkg::context::CancelFunc cancel);

}  // namespace cli::interrupt
