#include "tests/support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace oru::testing {

PtyRun::PtyRun(const std::vector<std::string>& args, const RunOptions& options, bool stderr_on_terminal) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> vars = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  auto env = options.env;
  if (!env.count("HOME")) env["HOME"] = options.home.empty() ? MakeTempDir() : options.home;
  if (!env.count("TMPDIR")) env["TMPDIR"] = MakeTempDir();
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  std::vector<std::string> argv = {ORU_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // Made before the fork: the child of a process with other threads may
  // not take memory from the heap (another thread may hold its lock).
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    // The pipe's end stays open in the child as long as it runs, so that its
    // close tells the child ended; on descriptor 3 when the terminal takes 2.
    if (stderr_on_terminal) {
      dup2(slave_, 2);
      dup2(err[1], 3);
    } else {
      dup2(err[1], 2);
    }
    close(master_);
    close(slave_);
    execve(cargs[0], cargs.data(), envp.data());
    _exit(127);
  }
  close(err[1]);
  err_ = err[0];
}

PtyRun::~PtyRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void PtyRun::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtyRun::Pump(std::chrono::milliseconds limit) {
  if (err_ < 0) return false;
  pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) return true;
  char buf[4096];
  if (fds[0].revents & POLLIN) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) out_text_.append(buf, static_cast<size_t>(n));
  }
  if (fds[1].revents) {
    ssize_t n = read(err_, buf, sizeof buf);
    if (n > 0) {
      err_text_.append(buf, static_cast<size_t>(n));
    } else {
      // Standard error closes when the child ends.
      close(err_);
      err_ = -1;
      return false;
    }
  }
  return true;
}

bool PtyRun::WaitFor(const std::string& stream, std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (stream.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(left)) return stream.find(text) != std::string::npos;
  }
  return true;
}

bool PtyRun::WaitOutput(std::string_view text, std::chrono::milliseconds limit) {
  return WaitFor(out_text_, text, limit);
}

bool PtyRun::WaitStderr(std::string_view text, std::chrono::milliseconds limit) {
  return WaitFor(err_text_, text, limit);
}

RunResult PtyRun::Wait(std::chrono::milliseconds limit) {
  if (pid_ < 0) return {.exit_code = exit_code_, .out = out_text_, .err = err_text_};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (err_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    Pump(left);
  }
  // What the child wrote last may still wait on the terminal.
  while (true) {
    pollfd p{master_, POLLIN, 0};
    char buf[4096];
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out_text_.append(buf, static_cast<size_t>(n));
  }
  RunResult r;
  int status = 0;
  // Standard error still open: the child outlived the limit.
  if (err_ >= 0) kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  r.exit_code = exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = out_text_;
  r.err = err_text_;
  return r;
}

bool PtyRun::TerminalCooked() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
}

}  // namespace oru::testing
