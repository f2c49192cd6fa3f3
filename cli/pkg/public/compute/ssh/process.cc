#include "cli/pkg/public/compute/ssh/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "pkg/exec/child_signals.h"
#include "pkg/fs/path_error.h"

extern char** environ;

namespace cli::public_::compute::ssh {

namespace {

using fendral::errors::Error;

// The write end of the pipe through which the signal handler reports; -1
// outside a run.
std::atomic<int> signal_pipe{-1};

void OnSignal(int signo) {
  int fd = signal_pipe.load();
  if (fd >= 0) {
    unsigned char b = static_cast<unsigned char>(signo);
    int saved = errno;
    (void)!::write(fd, &b, 1);
    errno = saved;
  }
}

// The dispositions of the signals while a child runs; restored on every return.
class SignalGuard {
 public:
  explicit SignalGuard(int pipe_write) {
    signal_pipe.store(pipe_write);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction report{};
    report.sa_handler = OnSignal;
    sigemptyset(&report.sa_mask);
    report.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &ignore, &old_[0]);
    ::sigaction(SIGQUIT, &ignore, &old_[1]);
    ::sigaction(SIGTERM, &report, &old_[2]);
    ::sigaction(SIGHUP, &report, &old_[3]);
  }
  ~SignalGuard() {
    ::sigaction(SIGINT, &old_[0], nullptr);
    ::sigaction(SIGQUIT, &old_[1], nullptr);
    ::sigaction(SIGTERM, &old_[2], nullptr);
    ::sigaction(SIGHUP, &old_[3], nullptr);
    signal_pipe.store(-1);
  }

 private:
  struct sigaction old_[4];
};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string SignalName(int signo) {
  const char* name = ::strsignal(signo);
  std::string s = name != nullptr ? name : fmt::format("signal {}", signo);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

Error StatusError(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return nullptr;
    return fendral::errors::Plain(fmt::format("exit status {}", WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return fendral::errors::Plain("ended by signal " + SignalName(WTERMSIG(status)));
  return fendral::errors::Plain(fmt::format("wait status {}", status));
}

}  // namespace

Error RunProcess(const pkg::context::Context& ctx, const std::string& path, const std::vector<std::string>& args,
                 pkg::ioutil2::Writer& out, const std::function<void()>& on_first_output) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return pkg::fs::MakePathError("pipe", path, errno);
  Fd out_read(p[0]), out_write(p[1]);
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return pkg::fs::MakePathError("pipe", path, errno);
  Fd sig_read(p[0]), sig_write(p[1]);
  SignalGuard guard(sig_write.get());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  pkg::exec::SetChildSignals(&attr, {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}, POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  out_write.Reset();
  if (rc != 0) return fendral::errors::Plain(fmt::format("cannot start {}: {}", path, pkg::fs::ErrnoText(rc)));

  // A pidfd names the child until it is closed, so no signal can reach a
  // process that took over its pid.
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  auto send = [&](int signo) {
    if (pidfd.get() < 0 || ::syscall(SYS_pidfd_send_signal, pidfd.get(), signo, nullptr, 0) != 0) ::kill(pid, signo);
  };
  auto [watch_ctx, stop_watch] = ctx.WithCancel();
  std::thread watcher([&, watch_ctx = watch_ctx] {
    while (watch_ctx.Sleep(std::chrono::hours(24))) {
    }
    if (ctx.Done()) send(SIGKILL);
  });

  bool fired = false;
  auto fire = [&] {
    if (!fired) {
      fired = true;
      on_first_output();
    }
  };
  // With `drain`, what the pipe holds once the child ended, and no more: a
  // process the child started may go on writing.
  auto relay = [&](bool drain) {
    char buf[16384];
    int left = drain ? std::max(::fcntl(out_read.get(), F_GETPIPE_SZ), 1 << 16) : 0;
    while (out_read.get() >= 0) {
      ssize_t n = ::read(out_read.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        out_read.Reset();
        return;
      }
      fire();
      if (out.Write(std::string_view(buf, static_cast<size_t>(n)))) out_read.Reset();
      left -= static_cast<int>(n);
      if (!drain || left <= 0) return;
    }
  };

  // Whether the child has ended, left for waitpid to reap. Its output may
  // stay open long after: a process it started (a connection master, say)
  // can hold the pipe.
  auto ended = [&] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  int status = 0;
  bool exited = false;
  while (!exited) {
    pollfd fds[3] = {{out_read.get(), POLLIN, 0}, {pidfd.get(), POLLIN, 0}, {sig_read.get(), POLLIN, 0}};
    // Without a pidfd the child's end is looked for between short waits.
    if (::poll(fds, 3, pidfd.get() >= 0 ? -1 : 50) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) relay(false);
    if (fds[2].revents != 0) {
      unsigned char signo = 0;
      while (::read(sig_read.get(), &signo, 1) == 1) send(signo);
      fire();
    }
    if (fds[1].revents != 0 || (pidfd.get() < 0 && ended())) exited = true;
  }
  // Nothing signals the child once it may be reaped: its pid may be reused.
  stop_watch();
  watcher.join();
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out_read.get() >= 0) {
    ::fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
    relay(true);
  }
  return StatusError(status);
}

}  // namespace cli::public_::compute::ssh
