/*
 * Runs a real sshd on a loopback port, its users, keys and principals being files in a temporary
 * directory. Start picks the uid sshd will run as, writes the files, makes the host key and
 * launches; the destructor stops the process and removes the directory. The uid choice is kept in
 * two flags, which Wrapper turns into the command prefix for both the configuration check and the
 * server. Restart goes through Stop and Launch again, so the files stay while the port is chosen
 * anew.
 */
#include "tests/support/sshd_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/nss_wrapper.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"

extern char** environ;

namespace oru::testing {

namespace {

namespace fs = std::filesystem;
using tests::testcloud::RunProgram;

// An absolute path, which sshd insists on because it executes itself again.
constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr uid_t kNobody = 65534;
// The uid sshd has in a user namespace of its own.
constexpr uid_t kInnerUser = 1000;

// The mode is set explicitly, whatever the umask, so that an sshd under another uid can read the
// file.
void WriteFile(const std::string& path, const std::string& data, bool append = false) {
  std::ofstream(path, append ? std::ios::app : std::ios::trunc) << data;
  ::chmod(path.c_str(), 0644);
}

// Whether this process may become uid 65534: real root, or a user namespace
// that maps it.
bool CanDropToNobody() {
  if (::geteuid() != 0) return false;
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0, outside = 0, count = 0;
  while (map >> inside >> outside >> count) {
    // Each line maps a range: "0 100000 65536" covers 65534, while "0 1000 1" covers uid 0 alone.
    if (kNobody >= inside && kNobody < inside + count) return true;
  }
  return false;
}

// Drops the comment that may follow the type and the key in a public key line.
std::string FirstTwoWords(const std::string& line) {
  std::istringstream in(line);
  std::string type, key;
  in >> type >> key;
  return type + " " + key;
}

}  // namespace

std::unique_ptr<SshdFixture> SshdFixture::Start(const tests::testcloud::SshUserCA& ca) {
  if (::access(kSshd, X_OK) != 0) {
    ADD_FAILURE() << kSshd << " is missing: install openssh-server (scripts/install-deps)";
    return nullptr;
  }
  // The test users exist only in the fixture's passwd file, which sshd sees through this preloaded
  // library.
  if (NssWrapperLibrary().empty()) {
    ADD_FAILURE() << "libnss_wrapper.so is missing: install libnss-wrapper (scripts/install-deps)";
    return nullptr;
  }
  // From here on a failed step returns through the destructor, which removes what was made so far.
  std::unique_ptr<SshdFixture> f(new SshdFixture());
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/oru-sshd-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return nullptr;
  }
  // mkdtemp creates the directory with mode 0700; it is opened to other uids next.
  f->dir_ = pattern;
  ::chmod(f->dir_.c_str(), 0755);
  f->drop_to_nobody_ = CanDropToNobody();
  // Root of a user namespace that cannot become another uid: sshd would
  // want to drop privileges, so it runs as a plain user of a nested one.
  f->nested_ = !f->drop_to_nobody_ && ::geteuid() == 0;
  // Must be the uid sshd really runs as, since AddUser gives it to every user and an sshd without
  // root cannot switch to another. Root with 65534 mapped gives 65534, root without it 1000, and a
  // plain user keeps its own uid.
  f->uid_ = f->drop_to_nobody_ ? kNobody : f->nested_ ? kInnerUser : ::geteuid();
  f->gid_ = f->drop_to_nobody_ ? kNobody : f->nested_ ? kInnerUser : ::getegid();
  const gid_t gid = f->gid_;
  fs::create_directories(f->dir_ + "/authorized_keys");
  fs::create_directories(f->dir_ + "/principals");
  fs::create_directories(f->dir_ + "/home");
  f->ca_public_key_ = f->dir_ + "/user_ca.pub";
  WriteFile(f->ca_public_key_, ca.PublicKey() + "\n");
  WriteFile(f->dir_ + "/passwd", "");
  WriteFile(f->dir_ + "/group", "tests:x:" + std::to_string(gid) + ":\n");
  if (!f->MakeHostKey()) return nullptr;
  // Comes after all files are written: as nobody, sshd has to read its private key and create its
  // log and pid file here. The iterator does not yield the directory itself, hence the separate
  // chown.
  if (f->drop_to_nobody_) {
    for (const auto& entry : fs::recursive_directory_iterator(f->dir_)) {
      (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    (void)::chown(f->dir_.c_str(), kNobody, kNobody);
  }
  if (!f->Launch()) return nullptr;
  return f;
}

SshdFixture::~SshdFixture() {
  Stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool SshdFixture::MakeHostKey() {
  std::string key = dir_ + "/host_key";
  std::error_code ec;
  // ssh-keygen asks before it overwrites a key, so the old pair goes first when Restart wants a
  // new one.
  fs::remove(key, ec);
  fs::remove(key + ".pub", ec);
  auto r = RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key});
  if (r.status != 0) {
    ADD_FAILURE() << "ssh-keygen failed to make the host key: " << r.err;
    return false;
  }
  // On a restart the sweep over the directory in Start does not run again, so the new pair is
  // handed over here.
  if (drop_to_nobody_) {
    (void)::chown(key.c_str(), kNobody, kNobody);
    (void)::chown((key + ".pub").c_str(), kNobody, kNobody);
  }
  return true;
}

std::string SshdFixture::HostKey() const { return FirstTwoWords(ReadWholeFile(dir_ + "/host_key.pub")); }

// The bracketed form is how known_hosts names a port other than 22. The line holds for the current
// port only, so take it again after Restart.
std::string SshdFixture::KnownHostsLine() const {
  return "[127.0.0.1]:" + std::to_string(port_) + " " + HostKey();
}

void SshdFixture::AddUser(const std::string& user) {
  std::string passwd = ReadWholeFile(dir_ + "/passwd");
  // A user is added once. The first test finds the name at the start of a later line, the second
  // on the first line; the colon keeps "ann" from matching "anna".
  if (passwd.find("\n" + user + ":") != std::string::npos || passwd.starts_with(user + ":")) return;
  WriteFile(dir_ + "/passwd",
            user + ":x:" + std::to_string(uid_) + ":" + std::to_string(gid_) +
                ":test user:" + dir_ + "/home:/bin/sh\n",
            true);
}

// Appends, so a user can hold several keys.
void SshdFixture::AuthorizeKey(const std::string& user, const std::string& key_line) {
  AddUser(user);
  WriteFile(dir_ + "/authorized_keys/" + user, key_line + "\n", true);
}

// Replaces the user's earlier list; an empty one leaves an empty file, which admits no principal.
void SshdFixture::AllowPrincipals(const std::string& user, const std::vector<std::string>& principals) {
  AddUser(user);
  std::string text;
  for (const std::string& p : principals) text += p + "\n";
  WriteFile(dir_ + "/principals/" + user, text);
}

std::string SshdFixture::Log() const { return ReadWholeFile(dir_ + "/sshd.log"); }

bool SshdFixture::Launch() {
  const std::string config = dir_ + "/sshd_config";
  const std::string log = dir_ + "/sshd.log";
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  env_strings.push_back("LD_PRELOAD=" + NssWrapperLibrary());
  env_strings.push_back("NSS_WRAPPER_PASSWD=" + dir_ + "/passwd");
  env_strings.push_back("NSS_WRAPPER_GROUP=" + dir_ + "/group");
  // Points into env_strings, which must not grow from here on.
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // Another process can take the port before sshd binds it, so each attempt chooses a new one and
  // rewrites the configuration.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    WriteFile(config, "ListenAddress 127.0.0.1\n"
                      "Port " + std::to_string(port_) + "\n"
                      "HostKey " + dir_ + "/host_key\n"
                      "PidFile " + dir_ + "/sshd.pid\n"
                      "UsePAM no\n"
                      "StrictModes no\n"
                      "PasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\n"
                      "PubkeyAuthentication yes\n"
                      "AuthorizedKeysFile " + dir_ + "/authorized_keys/%u\n"
                      "TrustedUserCAKeys " + ca_public_key_ + "\n"
                      "AuthorizedPrincipalsFile " + dir_ + "/principals/%u\n"
                      "LogLevel VERBOSE\n");
    // Checked under the same wrapper as the server, so an unreadable host key or a bad option
    // shows here and not as a failed start.
    std::vector<std::string> check_argv = Wrapper();
    check_argv.insert(check_argv.end(), {kSshd, "-t", "-f", config});
    auto check = RunProgram(check_argv);
    if (check.status != 0) {
      ADD_FAILURE() << "sshd -t refused the configuration: " << check.err;
      return false;
    }
    std::error_code ec;
    // sshd appends to its log, and a line left by an earlier run would be taken for this one's
    // below.
    fs::remove(log, ec);
    std::vector<std::string> argv = Wrapper();
    // With -D sshd stays in the foreground, and setpriv and unshare replace themselves with it, so
    // pid_ is sshd's own.
    argv.insert(argv.end(), {kSshd, "-D", "-f", config, "-E", log});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << args[0];
      pid_ = -1;
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited = true;
        // Already reaped: Stop must not signal a number the system may reuse.
        pid_ = -1;
        break;
      }
      // The port alone could be another test's sshd that took it first.
      if (Log().find("Server listening on 127.0.0.1 port " + std::to_string(port_) + ".") != std::string::npos &&
          Accepts(port_)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exited) {
      Stop();
      ADD_FAILURE() << "sshd did not accept on port " << port_ << ": " << Log();
      return false;
    }
    // Lost the port to someone else between choosing and binding: again.
    if (Log().find("Address already in use") == std::string::npos) {
      ADD_FAILURE() << "sshd ended at start: " << Log();
      return false;
    }
  }
  ADD_FAILURE() << "sshd found no free port";
  return false;
}

std::vector<std::string> SshdFixture::Wrapper() const {
  if (drop_to_nobody_) return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  if (nested_) {
    return {"/usr/bin/unshare", "--user", "--map-user=" + std::to_string(kInnerUser),
            "--map-group=" + std::to_string(kInnerUser)};
  }
  return {};
}

void SshdFixture::Stop() {
  // Makes a second call harmless, and keeps kill from getting -1 or 0, which would address a whole
  // set of processes.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "sshd (pid " << pid_ << ") did not end within " << kHangGuard.count() << " s of SIGTERM: killed";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

// After a failed key generation sshd stays stopped.
bool SshdFixture::Restart(bool new_host_key) {
  Stop();
  if (new_host_key && !MakeHostKey()) return false;
  return Launch();
}

}  // namespace oru::testing
