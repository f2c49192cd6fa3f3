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

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/exec/child_signals.h"
#include "pkg/fs/path_error.h"

extern char** environ;

namespace pkg::exec {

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
  SetChildSignals(&attr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return {"", fendral::errors::Newf("cannot start {}: {}", path, pkg::fs::ErrnoText(rc))};
  }
  std::string captured;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  fendral::errors::Error stopped;
  for (;;) {
    int wait_ms = -1;
    if (limits.time.count() > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        stopped = fendral::errors::Newf("stopped after running for {} s", limits.time.count() / 1000.0);
        break;
      }
      wait_ms = static_cast<int>(std::min<int64_t>(left.count(), 1000));
    }
    pollfd p{pipefd[0], POLLIN, 0};
    int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno != EINTR) {
      stopped = fendral::errors::Newf("cannot read the output of {}: {}", path, pkg::fs::ErrnoText(errno));
      break;
    }
    if (ready <= 0) continue;
    ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.append(buf, static_cast<size_t>(n));
    if (limits.output > 0 && captured.size() > limits.output) {
      captured.resize(limits.output);
      stopped = fendral::errors::Newf("stopped after writing more than {} bytes", limits.output);
      break;
    }
  }
  ::close(pipefd[0]);
  int status = 0;
  bool reaped = false;
  // A program may close its output and go on running: the time limit holds
  // until it has ended, not only while it writes.
  while (!stopped && limits.time.count() > 0) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      reaped = done == pid;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      stopped = fendral::errors::Newf("stopped after running for {} s", limits.time.count() / 1000.0);
      break;
    }
    ::usleep(10000);
  }
  if (stopped) ::kill(pid, SIGKILL);
  while (!reaped && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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
