#include "pkg/interrupt/interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pkg::interrupt {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Marks a signal on the listener's pipe whose own handler has already done
// what it does and hands the end of the run over (EndRunBySignal).
constexpr unsigned kHandedOver = 0x80;

// The listener pipe's write end once its task runs, for a handler to read.
std::atomic<int> g_listening{-1};

// The process's listener: a handler that writes the signal's number to a
// pipe, and a task that reads it and either cancels the waits that listen
// for it or, when none does, runs the exit cleanups and ends the process by
// that signal.
class InterruptListener {
 public:
  static InterruptListener& Get() {
    static auto* listener = new InterruptListener();
    return *listener;
  }

  // The registration's id, 0 when none was made (after the first interrupt).
  unsigned long Register(pkg::context::CancelFunc cancel, std::set<int> signals) {
    std::lock_guard lock(mu_);
    if (fired_ || !Start()) return 0;
    const unsigned long id = ++last_id_;
    registrations_.push_back({id, std::move(cancel), std::move(signals)});
    Install();
    return id;
  }

  unsigned long RegisterExit(std::function<void(int)> cleanup) {
    std::lock_guard lock(mu_);
    if (!Start()) return 0;
    const unsigned long id = ++last_id_;
    cleanups_.push_back({id, std::move(cleanup)});
    Install();
    return id;
  }

  void Unregister(unsigned long id) {
    std::lock_guard lock(mu_);
    std::erase_if(registrations_, [id](const Registration& r) { return r.id == id; });
    std::erase_if(cleanups_, [id](const Cleanup& c) { return c.id == id; });
    Install();
  }

 private:
  struct Registration {
    unsigned long id = 0;
    pkg::context::CancelFunc cancel;
    std::set<int> signals;
  };
  struct Cleanup {
    unsigned long id = 0;
    std::function<void(int)> fn;
  };

  static void Handle(int signo) {
    const int saved = errno;
    unsigned char c = static_cast<unsigned char>(signo);
    (void)!write(Get().pipe_[1], &c, 1);
    errno = saved;
  }

  // The pipe and the task, made on first use; false when either cannot be
  // had (no descriptor or thread left): the signals then keep the handling
  // they have.
  bool Start() {
    if (started_) return true;
    if (pipe2(pipe_, O_CLOEXEC) != 0) return false;
    try {
      std::thread([this] { Watch(); }).detach();
    } catch (const std::system_error&) {
      ::close(pipe_[0]);
      ::close(pipe_[1]);
      pipe_[0] = pipe_[1] = -1;
      return false;
    }
    started_ = true;
    g_listening.store(pipe_[1]);
    return true;
  }

  // Handles exactly the signals wanted now: those of the waits until the
  // first interrupt, and, while a cleanup is registered, the signals that end
  // a run, except one the process was started ignoring (a run under nohup
  // keeps ignoring SIGHUP). A signal no longer wanted gets back the handling
  // it had before.
  void Install() {
    std::set<int> wanted;
    if (!fired_) {
      for (const auto& r : registrations_) wanted.insert(r.signals.begin(), r.signals.end());
    }
    if (!cleanups_.empty()) {
      for (int s : kEndingSignals) {
        struct sigaction current = {};
        auto it = previous_.find(s);
        if (it != previous_.end()) {
          current = it->second;
        } else {
          sigaction(s, nullptr, &current);
        }
        if (current.sa_handler != SIG_IGN) wanted.insert(s);
      }
    }
    for (auto it = previous_.begin(); it != previous_.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      sigaction(it->first, &it->second, nullptr);
      it = previous_.erase(it);
    }
    for (int s : wanted) {
      if (previous_.count(s)) continue;
      struct sigaction action = {};
      action.sa_handler = Handle;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
      struct sigaction old = {};
      sigaction(s, &action, &old);
      previous_[s] = old;
    }
  }

  void Watch() {
    for (;;) {
      unsigned char c = 0;
      ssize_t n = read(pipe_[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return;
      if (c & kHandedOver) {
        mu_.lock();
        EndBy(c & ~kHandedOver, true);
      }
      const int signo = c;
      std::vector<pkg::context::CancelFunc> cancels;
      {
        std::lock_guard lock(mu_);
        const bool listened = !fired_ && std::any_of(registrations_.begin(), registrations_.end(),
                                                     [signo](const Registration& r) { return r.signals.count(signo); });
        if (!listened) EndBy(signo, false);
        fired_ = true;
        for (auto& r : registrations_) {
          if (r.signals.count(signo)) cancels.push_back(std::move(r.cancel));
          // A second interrupt ends the process the usual way.
          for (int s : r.signals) {
            if (auto it = previous_.find(s); it != previous_.end()) {
              it->second = {};
              it->second.sa_handler = SIG_DFL;
            }
          }
        }
        registrations_.clear();
        Install();
      }
      for (auto& cancel : cancels) cancel();
    }
  }

  // Runs the cleanups, latest first, and ends the process by `signo` as its
  // default handling does, or, for a signal whose own handler `handed_over`
  // the end, with the status 128 + `signo` of a process that signal ended.
  // Called with `mu_` held, which it never releases, so a cleanup's owner
  // that goes away meanwhile waits for the end.
  [[noreturn]] void EndBy(int signo, bool handed_over) {
    for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) it->fn(signo);
    if (handed_over) _exit(128 + signo);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signo);
    _exit(128 + signo);
  }

  std::mutex mu_;
  bool started_ = false;
  bool fired_ = false;
  unsigned long last_id_ = 0;
  int pipe_[2] = {-1, -1};
  std::map<int, struct sigaction> previous_;
  std::vector<Registration> registrations_;
  std::vector<Cleanup> cleanups_;
};

}  // namespace

void CancelOnInterrupt(pkg::context::CancelFunc cancel, std::initializer_list<int> signals) {
  InterruptListener::Get().Register(std::move(cancel), std::set<int>(signals));
}

void EndRunBySignal(int signo) {
  const int fd = g_listening.load();
  const unsigned char c = static_cast<unsigned char>(static_cast<unsigned>(signo) | kHandedOver);
  const int saved = errno;
  if (fd < 0 || write(fd, &c, 1) != 1) _exit(128 + signo);
  errno = saved;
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

InterruptSubscription OnSignalExit(std::function<void(int signo)> cleanup) {
  return InterruptSubscription(InterruptListener::Get().RegisterExit(std::move(cleanup)));
}

GuardedCleanup::GuardedCleanup(std::function<void()> cleanup)
    : guard_(std::make_shared<std::mutex>()),
      registration_(OnSignalExit([guard = guard_, cleanup = std::move(cleanup)](int) {
        // Never released: the process ends by the signal right after.
        guard->lock();
        cleanup();
      })) {}

void GuardedCleanup::Step(const std::function<void()>& step) const {
  if (!guard_) return step();
  std::lock_guard lock(*guard_);
  step();
}

}  // namespace pkg::interrupt
