// Interrupts of the process as cancellation: commands that wait on
// something (an operation, a subscription) register a cancel function and
// end in order when the user presses Ctrl-C. The first of the listened
// signals cancels every registration that asked for it and restores the
// default handling, so a second one ends the process at once. What must not
// outlive a run that a signal ends (a lock file) registers a cleanup.
//
//   auto [ctx, cancel] = parent.WithCancel();
//   framework::CancelOnInterrupt(cancel, {SIGINT, SIGTERM});
//   auto unlock = framework::OnSignalExit([path](int) { ::unlink(path.c_str()); });
#pragma once

#include <functional>
#include <initializer_list>

#include "pkg/context/context.h"

namespace cli::framework {

// Installs the handlers of `signals` on first use; a registration after the
// first interrupt is never called.
void CancelOnInterrupt(pkg::context::CancelFunc cancel, std::initializer_list<int> signals);

// A registration that a wait holds only while it waits: destroying it
// removes the registration, and when no other registration is left before
// any interrupt came, the signals get their default handling back.
class InterruptSubscription {
 public:
  InterruptSubscription() = default;
  explicit InterruptSubscription(unsigned long id) : id_(id) {}
  InterruptSubscription(InterruptSubscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  InterruptSubscription& operator=(InterruptSubscription&& other) noexcept;
  InterruptSubscription(const InterruptSubscription&) = delete;
  InterruptSubscription& operator=(const InterruptSubscription&) = delete;
  ~InterruptSubscription() { Reset(); }
  void Reset();

 private:
  unsigned long id_ = 0;
};

// CancelOnInterrupt for as long as the result lives.
[[nodiscard]] InterruptSubscription SubscribeInterrupt(pkg::context::CancelFunc cancel,
                                                       std::initializer_list<int> signals);

// While the result lives, a SIGINT, SIGTERM or SIGHUP that no wait takes runs
// `cleanup` with the signal's number (on the listener's task, latest
// registration first) and then ends the process by that signal, as it would
// have ended without. A signal that the process was started ignoring stays
// ignored. Destroying the result while its cleanup runs waits for the end.
[[nodiscard]] InterruptSubscription OnSignalExit(std::function<void(int signo)> cleanup);

}  // namespace cli::framework
