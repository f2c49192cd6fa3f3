#include "tests/support/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/run_oru.h"

extern char** environ;

namespace oru::testing {

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& out_file, const std::string& err_file) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (!env.count(v.substr(0, v.find('=')))) vars.push_back(std::move(v));
  }
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  // Made before the fork: the child of a process with other threads may
  // not take memory from the heap (another thread may hold its lock).
  std::vector<char*> envp, args;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Every signal at its default handling, as a peer or a run that a test
    // signals means it to be, whatever the test program was started with
    // (a script's background job starts ignoring SIGINT and SIGQUIT).
    for (int signo = 1; signo < NSIG; ++signo) ::signal(signo, SIG_DFL);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

std::optional<int> WaitStatus(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const std::optional<int> status = WaitStatus(pid, limit);
  if (!status) return -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env, std::string out_file,
                                     std::string err_file)
    : out_file_(std::move(out_file)), err_file_(std::move(err_file)) {
  pid_ = Spawn(argv, env, out_file_, err_file_);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  WaitFor(pid_, std::chrono::seconds(10));
}

void BackgroundProcess::Signal(int signo) {
  if (pid_ > 0) ::kill(pid_, signo);
}

int BackgroundProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  int status = WaitFor(pid_, limit);
  if (status >= 0) pid_ = -1;
  return status;
}

std::string BackgroundProcess::Out() const { return ReadWholeFile(out_file_); }
std::string BackgroundProcess::Err() const { return ReadWholeFile(err_file_); }

}  // namespace oru::testing
