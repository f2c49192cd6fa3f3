#include "pkg/exec/capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/exec/child_signals.h"
#include "pkg/fs/path_error.h"
#include "pkg/interrupt/interrupt.h"
#include "pkg/logutil/hider.h"

extern char** environ;

namespace pkg::exec {
namespace {

using Clock = std::chrono::steady_clock;

// How long a program past its time bound has to end once asked.
constexpr std::chrono::seconds kGrace{2};

}  // namespace

Captured Capture(const std::string& path, const std::vector<std::string>& args, Stream keep, const Limits& limits) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return {"", pkg::fs::MakePathError("pipe", path, errno)};
  const int kept = keep == Stream::kStdout ? STDOUT_FILENO : STDERR_FILENO;
  const int other = keep == Stream::kStdout ? STDERR_FILENO : STDOUT_FILENO;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, other, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], kept);
  std::vector<char*> argv = {const_cast<char*>(path.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own group (its id the program's): the group ends together.
  SetChildSignals(&attr, {}, POSIX_SPAWN_SETPGROUP);
  // Made before the program starts, and the start one step of it with the
  // group's id kept, so that a signal finds the program either not started
  // or known by its group, however soon after the start it comes; the group
  // is ended only while it may still exist.
  auto group = std::make_shared<pid_t>(0);
  const pkg::interrupt::GuardedCleanup end_group([group] {
    if (*group > 0) ::kill(-*group, SIGKILL);
  });
  pid_t pid = 0;
  int rc = 0;
  end_group.Step([&] {
    rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    if (rc == 0) *group = pid;
  });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return {"", fendral::errors::Newf("cannot start {}: {}", path, pkg::fs::ErrnoText(rc))};
  }
  std::string captured;
  char buf[4096];
  auto deadline = Clock::now() + limits.time;
  fendral::errors::Error stopped;
  // Past the time bound the group is asked to end and what it writes
  // meanwhile is still read, for a short grace: a program held by a peer
  // may print what it has only when it is asked to stop. True once the
  // grace is over too.
  bool asked = false;
  const auto past_deadline = [&] {
    if (asked) return true;
    asked = true;
    stopped = fendral::errors::Newf("stopped after running for {} s", limits.time.count() / 1000.0);
    ::kill(-pid, SIGTERM);
    deadline = Clock::now() + kGrace;
    return false;
  };
  // Output past its bound, or a pipe that cannot be read: the group is
  // ended at once.
  bool at_once = false;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      if (past_deadline()) {
        at_once = true;
        break;
      }
      continue;
    }
    pollfd p{pipefd[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) {
      if (!stopped) {
        stopped = fendral::errors::Newf("cannot read the output of {}: {}", path, pkg::fs::ErrnoText(errno));
      }
      at_once = true;
      break;
    }
    if (ready <= 0) continue;
    ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.append(buf, static_cast<size_t>(n));
    if (captured.size() > limits.output) {
      captured.resize(limits.output);
      pkg::logutil::HideCutSecret(&captured);
      if (!stopped) stopped = fendral::errors::Newf("stopped after writing more than {} bytes", limits.output);
      at_once = true;
      break;
    }
  }
  ::close(pipefd[0]);
  // A program may close its output and go on running: the time limit holds
  // until it has ended, not only while it writes. It is left unreaped here,
  // so that the group's id stays its own until the group is ended.
  while (!at_once) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline && past_deadline()) break;
    ::usleep(10000);
  }
  if (stopped) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  end_group.Step([&] { *group = 0; });
  if (stopped) return {captured, stopped};
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return {captured, fendral::errors::Newf("exit status {}", WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) return {captured, fendral::errors::Newf("ended by signal {}", strsignal(WTERMSIG(status)))};
  return {captured, nullptr};
}

fendral::errors::Result<std::string> Output(const std::string& path, const std::vector<std::string>& args) {
  Captured c = Capture(path, args, Stream::kStdout);
  if (c.err) return c.err;
  return c.text;
}

}  // namespace pkg::exec
