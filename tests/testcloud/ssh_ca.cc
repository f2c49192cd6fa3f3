/*
 * Makes a throwaway SSH certificate authority by running ssh-keygen as a child process. Create
 * builds a temporary directory with the CA key pair in it, Sign puts a public key into that
 * directory, has ssh-keygen sign it and reads the certificate back, and the destructor deletes the
 * directory. Both reach the program through RunProgram, which collects its output over two pipes.
 * Create ends the process on failure, while Sign hands an error to its caller.
 */
#include "tests/testcloud/ssh_ca.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tests::testcloud {

namespace {

// mkdtemp rewrites the six X's in place, so the returned pattern is the name of the directory it
// made. An empty TMPDIR counts as unset.
std::string MakeDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Takes off every trailing break character, so "key\r\n" becomes "key".
std::string TrimLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv) {
  ProgramResult result;
  int out[2], err[2];
  // O_CLOEXEC keeps these descriptors out of the child; the copies placed on 1 and 2 below do not
  // carry the flag and survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed by now. If one stayed open, read would not report the end
  // of the output.
  if (rc == 0) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    // The helpers run here end in well under a second; one that does not in
    // a minute is killed and reported as failed rather than hold a test up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool killed = false;
    // Both pipes are drained together, since a child blocked on a full stderr pipe would never get
    // to finish its stdout.
    while (open > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          // poll ignores a negative descriptor, so a finished pipe no longer wakes the loop.
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buf, n);
        }
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (killed) result.err += "\n" + argv[0] + " did not end within 60 s: killed";
  } else {
    result.err = "cannot start " + argv[0];
  }
  ::close(out[0]);
  ::close(err[0]);
  return result;
}

std::unique_ptr<SshUserCA> SshUserCA::Create() {
  std::unique_ptr<SshUserCA> ca(new SshUserCA());
  ca->dir_ = MakeDir("oru-user-ca-");
  ca->key_path_ = ca->dir_ + "/ca";
  // ssh-keygen writes the private key to the -f path and the public one beside it with .pub added,
  // where public_key_path() looks.
  ProgramResult r = RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "user-ca", "-f", ca->key_path_});
  if (r.status != 0) {
    std::fprintf(stderr, "ssh-keygen failed to make the user CA (status %d): %s\n", r.status, r.err.c_str());
    std::abort();
  }
  return ca;
}

SshUserCA::~SshUserCA() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string SshUserCA::PublicKey() const { return TrimLineEnd(ReadFile(public_key_path())); }

fendral::errors::Result<std::string> SshUserCA::Sign(const std::string& public_key,
                                                     const SignOptions& options) const {
  if (options.plain_key) return public_key;
  // One counter serves every SshUserCA in the process, so parallel calls work on different files:
  // key-0, key-1 and so on.
  static std::atomic<int> next{0};
  std::string base = dir_ + "/key-" + std::to_string(next++);
  std::ofstream(base + ".pub") << public_key << "\n";
  std::vector<std::string> argv = {"ssh-keygen", "-q", "-s", key_path_, "-I", options.identity};
  if (!options.principals.empty()) {
    std::string joined;
    // Principals alice and bob are passed as "alice,bob"; with an empty list -n is left out
    // altogether.
    for (const std::string& p : options.principals) joined += (joined.empty() ? "" : ",") + p;
    argv.insert(argv.end(), {"-n", joined});
  }
  argv.insert(argv.end(), {"-V", options.validity, base + ".pub"});
  ProgramResult r = RunProgram(argv);
  if (r.status != 0) return fendral::errors::Plain("ssh-keygen -s failed: " + r.err);
  // ssh-keygen derives this name from its input: key-0.pub gives key-0-cert.pub.
  std::string cert = TrimLineEnd(ReadFile(base + "-cert.pub"));
  std::error_code ec;
  std::filesystem::remove(base + ".pub", ec);
  std::filesystem::remove(base + "-cert.pub", ec);
  return cert;
}

}  // namespace tests::testcloud
