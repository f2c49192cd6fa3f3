// Interrupts of the process as cancellation: commands that wait on
// something (an operation, a subscription) register a cancel function and
// end in order when the user presses Ctrl-C. The first of the listened
// signals cancels every registration that asked for it and restores the
// default handling, so a second one ends the process at once.
//
//   auto [ctx, cancel] = parent.WithCancel();
//   framework::CancelOnInterrupt(cancel, {SIGINT, SIGTERM});
#pragma once

#include <initializer_list>

#include "pkg/context/context.h"

namespace cli::framework {

// Installs the handlers of `signals` on first use; a registration after the
// first interrupt is never called.
void CancelOnInterrupt(pkg::context::CancelFunc cancel, std::initializer_list<int> signals);

}  // namespace cli::framework
