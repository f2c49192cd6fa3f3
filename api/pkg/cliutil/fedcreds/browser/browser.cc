#include "api/pkg/cliutil/fedcreds/browser/browser.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fendral/errors/wrapper.h"
#include "pkg/exec/child_signals.h"
#include "pkg/fs/path_error.h"
#include "pkg/strutil/quote.h"

extern char** environ;

namespace api::cliutil::fedcreds::browser {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

const char* OpenerProgram(bool wsl) { return wsl ? "cmd.exe" : "xdg-open"; }

}  // namespace

std::string LookPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

bool OpenURLSupported(bool wsl) { return !LookPath(OpenerProgram(wsl)).empty(); }

fendral::errors::Error RunCmd(const std::string& program, const std::vector<std::string>& args) {
  std::string full = LookPath(program);
  if (full.empty()) {
    return fendral::errors::Newf("cannot find program {} on the search path", pkg::strutil::Quote(program));
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  pkg::exec::SetChildSignals(&attr, {}, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, full.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fendral::errors::Newf("cannot start {}: {}", full, pkg::fs::ErrnoText(rc));
  int status = 0;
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
    std::string escaped;
    for (char c : url) {
      if (c == '&') escaped += '^';
      escaped += c;
    }
    return RunCmd("cmd.exe", {"/c", "start", escaped});
  }
  return RunCmd("xdg-open", {url});
}

}  // namespace api::cliutil::fedcreds::browser
