/*
 * Turns signals into calls of cancel functions through one listener for the whole process. The
 * installed handler only writes a byte to a pipe, because little else is allowed inside a signal
 * handler; a detached thread blocked on that pipe does the rest in ordinary context. One mutex
 * guards the registrations, the installed signals and the fired flag. The thread serves a single
 * signal and then ends.
 */
#include "cli/pkg/framework/interrupt.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace cli::framework {

namespace {

// The process's listener: a handler that writes the signal's number to a
// pipe, and a task that reads it and cancels the registrations.
class InterruptListener {
 public:
  // Never freed, so the detached thread and the handlers can still use it while the process exits.
  static InterruptListener& Get() {
    static auto* listener = new InterruptListener();
    return *listener;
  }

  // The registration's id, 0 when none was made (after the first interrupt).
  unsigned long Register(pkg::context::CancelFunc cancel, std::set<int> signals) {
    std::lock_guard lock(mu_);
    if (fired_) return 0;
    // The pipe must exist before the first handler, which writes to it. A signal arriving before
    // the registration is stored is not lost: its byte waits in the pipe, and Watch needs the
    // mutex held here.
    if (pipe_[0] < 0 && pipe(pipe_) != 0) return 0;
    for (int s : signals) {
      if (!installed_.insert(s).second) continue;
      std::signal(s, [](int signo) {
        unsigned char c = static_cast<unsigned char>(signo);
        (void)!write(Get().pipe_[1], &c, 1);
      });
    }
    const unsigned long id = ++last_id_;
    registrations_.push_back({id, std::move(cancel), std::move(signals)});
    if (started_) return id;
    started_ = true;
    std::thread([this] { Watch(); }).detach();
    return id;
  }

  void Unregister(unsigned long id) {
    std::lock_guard lock(mu_);
    if (fired_) return;
    std::erase_if(registrations_, [id](const Registration& r) { return r.id == id; });
    // The thread stays blocked in its read after the handlers are removed; a later Register
    // installs them again and reuses it.
    if (!registrations_.empty()) return;
    for (int s : installed_) std::signal(s, SIG_DFL);
    installed_.clear();
  }

 private:
  struct Registration {
    unsigned long id = 0;
    pkg::context::CancelFunc cancel;
    std::set<int> signals;
  };

  void Watch() {
    unsigned char c = 0;
    while (read(pipe_[0], &c, 1) < 0 && errno == EINTR) {
    }
    std::vector<Registration> registrations;
    {
      std::lock_guard lock(mu_);
      fired_ = true;
      for (int s : installed_) std::signal(s, SIG_DFL);
      registrations.swap(registrations_);
    }
    // Runs after the mutex is released, so a cancel function that leads to Unregister does not
    // deadlock.
    for (auto& r : registrations) {
      if (r.signals.count(c)) r.cancel();
    }
  }

  std::mutex mu_;
  bool started_ = false;
  bool fired_ = false;
  unsigned long last_id_ = 0;
  int pipe_[2] = {-1, -1};
  std::set<int> installed_;
  std::vector<Registration> registrations_;
};

}  // namespace

// The id is dropped, so the registration lasts until an interrupt and keeps the handlers installed
// even when every subscription has ended.
void CancelOnInterrupt(pkg::context::CancelFunc cancel, std::initializer_list<int> signals) {
  InterruptListener::Get().Register(std::move(cancel), std::set<int>(signals));
}

InterruptSubscription& InterruptSubscription::operator=(InterruptSubscription&& other) noexcept {
  if (this != &other) {
    Reset();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void InterruptSubscription::Reset() {
  if (id_ == 0) return;
  InterruptListener::Get().Unregister(id_);
  id_ = 0;
}

InterruptSubscription SubscribeInterrupt(pkg::context::CancelFunc cancel, std::initializer_list<int> signals) {
  return InterruptSubscription(InterruptListener::Get().Register(std::move(cancel), std::set<int>(signals)));
}

}  // namespace cli::framework
