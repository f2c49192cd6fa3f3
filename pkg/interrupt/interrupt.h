// Interrupts of the process as cancellation: commands that wait on
// something (an operation, a subscription) register a cancel function and
// end in order when the user presses Ctrl-C. The first of the listened
// signals cancels every registration that asked for it and restores the
// default handling, so a second one ends the process at once. What must not
// outlive a run that a signal ends (a lock file) registers a cleanup.
//
//   auto [ctx, cancel] = parent.WithCancel();
//   pkg::interrupt::CancelOnInterrupt(cancel, {SIGINT, SIGTERM});
//   auto unlock = pkg::interrupt::OnSignalExit([path](int) { ::unlink(path.c_str()); });
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "pkg/context/context.h"

namespace pkg::interrupt {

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

// For a signal handler of the process's own that ends the run once it has
// done its part (written a report, say): the OnSignalExit cleanups run on
// the listener's task, and the process then ends with the status 128 +
// `signo`. The handler returns right after, letting go of what its thread
// holds, and the process goes on until the cleanups are done; with no
// listener running the process ends here. Safe in a signal handler.
void EndRunBySignal(int signo);

// An OnSignalExit cleanup of files that the owner makes, removes or renames
// while the cleanup may run on the listener's task: each such step runs
// under a lock that the cleanup takes first and keeps until the process
// ends, so that the cleanup sees the files as they were before a step or as
// they are after it, never a file made behind its back.
//
//   auto made = std::make_shared<bool>(false);
//   pkg::interrupt::GuardedCleanup cleanup([made, path] { if (*made) ::unlink(path.c_str()); });
//   cleanup.Step([&] { fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600); *made = fd >= 0; });
class GuardedCleanup {
 public:
  GuardedCleanup() = default;
  explicit GuardedCleanup(std::function<void()> cleanup);

  // Runs `step` under the lock; a step that a cleanup under way holds back
  // never runs, since the process ends.
  void Step(const std::function<void()>& step) const;
  // Drops the cleanup (see InterruptSubscription::Reset).
  void Reset() { registration_.Reset(); }

 private:
  std::shared_ptr<std::mutex> guard_;
  InterruptSubscription registration_;
};

}  // namespace pkg::interrupt
