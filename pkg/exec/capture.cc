#include "pkg/exec/capture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/path_error.h"

extern char** environ;

namespace pkg::exec {

Captured Capture(const std::string& path, const std::vector<std::string>& args, Stream keep) {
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
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return {"", fendral::errors::Newf("cannot start {}: {}", path, pkg::fs::ErrnoText(rc))};
  }
  std::string captured;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.append(buf, static_cast<size_t>(n));
  }
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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
