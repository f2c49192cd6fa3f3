#include "tests/support/run_oru.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/secret_scan.h"

extern char** environ;

namespace oru::testing {

namespace {

// A write to a child that may have stopped reading: EPIPE instead of a
// SIGPIPE that would end the whole test binary. The signal is blocked for
// this thread only and a pending one taken back, so children keep the
// default disposition.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  ssize_t n = write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const timespec zero{};
    (void)sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

// How the child's standard output and bounds differ from a plain run.
struct ChildSetup {
  bool close_stdin = false;
  std::string stdin_file;
  std::string stdout_file;
  bool stdout_read_only = false;
  bool close_stdout = false;
  bool close_stderr = false;
  long memory_mib = 0;
  long cpu_seconds = 0;
  long stack_kib = 0;
  long open_files = 0;
  std::optional<uid_t> uid;
  gid_t gid = 0;
};

// A run's processor-time bound in this build: the sanitizers' checks make
// each run several times as costly (a multi-threaded run of thousands of
// calls comes near 10 s of processor time there on a loaded machine).
#ifdef __SANITIZE_ADDRESS__
constexpr long kSanitizerScale = 4;
#else
constexpr long kSanitizerScale = 1;
#endif

RunResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& input, const ChildSetup& setup = {}) {
  // Close-on-exec, so that nothing else this test starts meanwhile (an
  // sshd, a helper of the test cloud) holds an end open; dup2 clears the
  // flag on the child's copies.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  std::vector<std::string> vars = RunEnvironment(env);
  // Made before the fork: the child of a process with other threads may
  // not take memory from the heap (another thread may hold its lock).
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (setup.close_stdin) {
      close(0);
    } else if (!setup.stdin_file.empty()) {
      int fd = open(setup.stdin_file.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
      close(fd);
    }
    if (setup.close_stdout) {
      close(1);
    } else if (!setup.stdout_file.empty()) {
      int fd = open(setup.stdout_file.c_str(), setup.stdout_read_only ? O_RDONLY : O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
      close(fd);
    }
    if (setup.close_stderr) close(2);
#ifndef __SANITIZE_ADDRESS__
    if (setup.memory_mib > 0) {
      const rlim_t bytes = static_cast<rlim_t>(setup.memory_mib) << 20;
      const rlimit as{bytes, bytes};
      setrlimit(RLIMIT_AS, &as);
    }
#endif
    if (setup.cpu_seconds > 0) {
      // SIGXCPU at the bound (a hard limit alike would end the run with a
      // SIGKILL that names no cause), SIGKILL a second later.
      const rlim_t seconds = static_cast<rlim_t>(setup.cpu_seconds * kSanitizerScale);
      const rlimit cpu{seconds, seconds + 1};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    if (setup.stack_kib > 0) {
      const rlim_t bytes = static_cast<rlim_t>(setup.stack_kib) << 10;
      const rlimit stack{bytes, bytes};
      setrlimit(RLIMIT_STACK, &stack);
    }
    if (setup.open_files > 0) {
      // Only the standard streams count against the bound.
      close_range(3, ~0U, 0);
      const rlimit files{static_cast<rlim_t>(setup.open_files), static_cast<rlim_t>(setup.open_files)};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    if (setup.uid && (setgroups(0, nullptr) != 0 || setresgid(setup.gid, setup.gid, setup.gid) != 0 ||
                      setresuid(*setup.uid, *setup.uid, *setup.uid) != 0)) {
      _exit(125);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  RunResult r;
  bool out_open = true, err_open = true;
  char buf[65536];
  // No run may hold the test up without a bound: the child is asked for the
  // stacks of its threads (SIGQUIT) when it outlives kRunLimit and killed
  // kDumpTime later, and its output given up when something it started
  // keeps the pipes open kAfterExit after it ended; either fails the test.
  constexpr auto kRunLimit = kHangGuard;
  constexpr auto kDumpTime = std::chrono::seconds(10);
  constexpr auto kAfterExit = kHangGuard;
  auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int status = 0;
  bool reaped = false;
  bool asked_for_stacks = false;
  while (out_open || err_open) {
    auto now = std::chrono::steady_clock::now();
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      deadline = std::min(deadline, now + (asked_for_stacks ? kDumpTime : kAfterExit));
    }
    if (now >= deadline && !reaped && !asked_for_stacks) {
      asked_for_stacks = true;
      kill(pid, SIGQUIT);
      deadline = now + kDumpTime;
      continue;
    }
    if (now >= deadline) {
      std::string command;
      for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
      if (asked_for_stacks) {
        if (!reaped) kill(pid, SIGKILL);
      } else if (!reaped) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << command << ": still running after " << kRunLimit.count() << " s, killed";
      } else {
        ADD_FAILURE() << command << ": ended, but its output was still open " << kAfterExit.count()
                      << " s later (a process it started holds it)";
      }
      break;
    }
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out[0], POLLIN, 0});
    if (err_open) fds.push_back({err[0], POLLIN, 0});
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left, 100))) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == in[1]) {
        ssize_t n = WriteWithoutSigpipe(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        (p.fd == out[0] ? out_open : err_open) = false;
        continue;
      }
      (p.fd == out[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
    }
  }
  if (asked_for_stacks) {
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
    ADD_FAILURE() << command << ": still running after " << kRunLimit.count() << " s, stopped; its standard error:\n"
                  << r.err;
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  if (!reaped) waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (setup.cpu_seconds > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
    ADD_FAILURE() << command.substr(0, 200) << ": stopped past its bound of " << setup.cpu_seconds * kSanitizerScale
                  << " s of processor time";
  }
  return r;
}

// The temporary directories of the tests, each removed when the test, suite
// or program that made it ends.
class TempDirs : public ::testing::EmptyTestEventListener {
 public:
  // The one instance, listening to the test events from the first use on.
  static TempDirs& Get() {
    static TempDirs* dirs = [] {
      auto* d = new TempDirs;
      ::testing::UnitTest::GetInstance()->listeners().Append(d);  // owns it
      return d;
    }();
    return *dirs;
  }

  std::string Make() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/oru-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    std::lock_guard lock(mu_);
    made_[Current()].push_back(tmpl);
    return tmpl;
  }

  // The temporary directory of the runs of the current test (suite, program),
  // so that what a run puts there goes with the test.
  std::string ForRuns() {
    Scope scope = Current();
    {
      std::lock_guard lock(mu_);
      if (!for_runs_[scope].empty()) return for_runs_[scope];
    }
    std::string dir = Make();
    std::lock_guard lock(mu_);
    for_runs_[scope] = dir;
    return dir;
  }

  void OnTestEnd(const ::testing::TestInfo&) override { Remove(kTest); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { Remove(kSuite); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    for (Scope s : {kTest, kSuite, kProgram}) Remove(s);
  }

 private:
  enum Scope { kTest, kSuite, kProgram };

  static Scope Current() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (unit->current_test_info() != nullptr) return kTest;
    return unit->current_test_suite() != nullptr ? kSuite : kProgram;
  }

  void Remove(Scope scope) {
    std::vector<std::string> dirs;
    {
      std::lock_guard lock(mu_);
      dirs.swap(made_[scope]);
      for_runs_[scope].clear();
    }
    for (const auto& dir : dirs) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }

  std::mutex mu_;
  std::array<std::vector<std::string>, 3> made_;
  std::array<std::string, 3> for_runs_;
};

// Listening from the start, so that directories made before the first test
// are known too.
[[maybe_unused]] const TempDirs& kTempDirs = TempDirs::Get();

}  // namespace

std::vector<std::string> RunEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> vars;
  if (!env.count("PATH")) {
    vars.push_back("PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
  }
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  return vars;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int FileMode(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::string MakeTempDir() { return TempDirs::Get().Make(); }

std::string ScratchOru() {
  const std::filesystem::path bin = std::filesystem::path(MakeTempDir()) / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path oru = bin / "oru";
  std::error_code linked;
  std::filesystem::create_hard_link(ORU_BINARY, oru, linked);
  if (linked) std::filesystem::copy_file(ORU_BINARY, oru);
  return oru.string();
}

std::string ThisTestProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (auto* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// Standard error without the line that shows a password the command line
// asked to be generated (in yaml and json it is shown there, not on
// standard output): everything else on it is still searched.
static std::string WithoutShownPassword(const std::string& err, const std::vector<std::string>& args) {
  const bool generated = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.starts_with("--generate-") && a.ends_with("password");
  });
  if (!generated) return err;
  std::string kept;
  for (size_t start = 0; start < err.size();) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 10, "Password: ") != 0) kept.append(err, start, end - start);
    start = end;
  }
  return kept;
}

// The text with every place of the own words cut out, so that the scan
// sees what stands beside them.
static std::string WithoutOwnWords(std::string text, const std::vector<std::string>& own_words) {
  for (const std::string& word : own_words) {
    for (size_t at = text.find(word); !word.empty() && at != std::string::npos; at = text.find(word, at + 1)) {
      text.replace(at, word.size(), 1, '\0');
    }
  }
  return text;
}

RunResult RunOru(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = {options.program.empty() ? std::string(ORU_BINARY) : options.program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = options.env;
  if (!env.count("HOME")) env["HOME"] = options.home.empty() ? MakeTempDir() : options.home;
  if (!env.count("TMPDIR")) env["TMPDIR"] = TempDirs::Get().ForRuns();
  TraceLogWatch watch(args, env);
  RunResult r = RunProcess(argv, env, options.stdin_text,
                           {.close_stdin = options.close_stdin,
                            .stdin_file = options.stdin_file,
                            .stdout_file = options.stdout_file,
                            .stdout_read_only = options.stdout_read_only,
                            .close_stdout = options.close_stdout,
                            .close_stderr = options.close_stderr,
                            .memory_mib = options.memory_mib,
                            .cpu_seconds = options.cpu_seconds,
                            .stack_kib = options.stack_kib,
                            .open_files = options.open_files,
                            .uid = options.uid,
                            .gid = options.gid});
  // Read after the run: it may have been handed new secrets.
  std::vector<tests::testcloud::Secret> secrets = tests::testcloud::Secrets();
  for (const auto& s : options.secrets) {
    if (s.value.size() < tests::testcloud::kMinSecretLength) {
      ADD_FAILURE() << "a secret (" << s.kind << ") shorter than " << tests::testcloud::kMinSecretLength
                    << " characters cannot be looked for";
    }
    secrets.push_back(s);
  }
  for (auto& s : SecretFlagValues(args)) secrets.push_back(std::move(s));
  if (auto it = env.find("ORU_IAM_TOKEN"); it != env.end()) secrets.push_back({"IAM token", it->second});
  ExpectNoSecrets(WithoutOwnWords(WithoutShownPassword(r.err, args), options.own_words), "standard error", secrets,
                  args);
  for (const auto& path : watch.Written()) {
    ExpectNoSecrets(WithoutOwnWords(ReadWholeFile(path), options.own_words), "the trace log " + path, secrets, args);
  }
  return r;
}

RunResult RunBash(const std::string& script, const std::map<std::string, std::string>& env, long memory_mib) {
  return RunProcess({"/bin/bash", "--norc", "--noprofile", "-c", script}, env, "", {.memory_mib = memory_mib});
}

std::string ShellWaitForFile(const std::string& path) {
  constexpr auto kStep = std::chrono::milliseconds(50);
  return "for i in $(seq " + std::to_string((kHangGuard / 2) / kStep) + "); do [ -e '" + path +
         "' ] && break; sleep 0.05; done; ";
}

}  // namespace oru::testing
