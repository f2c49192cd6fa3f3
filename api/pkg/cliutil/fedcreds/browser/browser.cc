/*
 * Opens an address by starting the system's opener program and waiting for it to exit. OpenURL
 * picks the program and its arguments, and RunCmd resolves it on the search path, spawns it and
 * turns a failed start, a non-zero exit or a fatal signal into an error. OpenURLSupported makes
 * the same path lookup without starting anything.
 */
#include "api/pkg/cliutil/fedcreds/browser/browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "fendral/errors/wrapper.h"
#include "pkg/exec/child_signals.h"
#include "pkg/exec/look_path.h"
#include "pkg/fs/path_error.h"

extern char** environ;

namespace api::cliutil::fedcreds::browser {

namespace {

const char* OpenerProgram(bool wsl) { return wsl ? "cmd.exe" : "xdg-open"; }

}  // namespace

bool OpenURLSupported(bool wsl) { return pkg::exec::LookPath(OpenerProgram(wsl)).ok(); }

fendral::errors::Error RunCmd(const std::string& program, const std::vector<std::string>& args) {
  ORU_ASSIGN_OR_RETURN(const std::string full, pkg::exec::LookPath(program));
  std::vector<char*> argv;
  // The child sees the short name as argv[0], while the resolved path is what gets executed. The
  // pointers borrow from program and args, which outlive the spawn.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  pkg::exec::SetChildSignals(&attr, {}, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group, so terminal signals sent to the caller's
  // group, such as Ctrl-C, do not reach it.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, full.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself and need not set errno.
  if (rc != 0) return fendral::errors::Newf("cannot start {}: {}", full, pkg::fs::ErrnoText(rc));
  int status = 0;
  // A signal handled in this process can interrupt the wait; it is then resumed, so the child is
  // still reaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return pkg::fs::MakePathError("wait", full, errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return fendral::errors::Newf("exit status {}", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return fendral::errors::Newf("{} was stopped by signal {}", full, WTERMSIG(status));
  return nullptr;
}

fendral::errors::Error OpenURL(const std::string& url, bool wsl) {
  if (wsl) {
    // cmd.exe reads the address as a command line: each character it
    // gives a meaning of its own ("&", "|" and the redirections, "^" and
    // the parentheses) is taken as itself after a "^".
    std::string escaped;
    for (char c : url) {
      if (std::string_view("&|<>^()").find(c) != std::string_view::npos) escaped += '^';
      escaped += c;
    }
    return RunCmd("cmd.exe", {"/c", "start", escaped});
  }
  return RunCmd("xdg-open", {url});
}

}  // namespace api::cliutil::fedcreds::browser
