/*
 * Runs a real mosquitto broker as a child process and observes it through its log file. Start
 * makes the certificates and the password file, then Launch writes the configuration, spawns the
 * broker and waits until both ports listen. The counting methods read the whole log again at each
 * call, and the log is kept over a restart, so their numbers cover the fixture's whole life. Stop
 * is shared by the destructor, Restart and a launch that timed out.
 */
#include "tests/support/mosquitto_fixture.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/ssh_ca.h"

namespace oru::testing {

namespace {

namespace fs = std::filesystem;
using tests::testcloud::RunProgram;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";

// The temporary stream closes at the end of the statement, so the data is in the file before a
// program started next reads it.
void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::trunc) << data; }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

std::unique_ptr<MosquittoFixture> MosquittoFixture::Start() {
  // Checked first, so that a missing package is reported by name and not as a failed start.
  for (const char* program : {kMosquitto, "/usr/bin/mosquitto_passwd", "/usr/bin/mosquitto_sub"}) {
    if (::access(program, X_OK) != 0) {
      ADD_FAILURE() << program << " is missing: install mosquitto and mosquitto-clients (scripts/install-deps)";
      return nullptr;
    }
  }
  std::unique_ptr<MosquittoFixture> f(new MosquittoFixture());
  f->dir_ = MakeTempDir();
  // The certificates come first because the configuration names their files. On failure `f` is
  // destroyed, and its destructor stops a broker that still runs.
  if (!f->MakeCertificates() || !f->Launch()) return nullptr;
  return f;
}

MosquittoFixture::~MosquittoFixture() { Stop(); }

bool MosquittoFixture::MakeCertificates() {
  // With -nodes the keys are written unencrypted, so nothing stops to ask for a passphrase.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto run = [&](std::vector<std::string> argv) {
    auto r = RunProgram(argv);
    if (r.status != 0) ADD_FAILURE() << argv[0] << " " << argv[1] << " failed: " << r.err;
    return r.status == 0;
  };
  auto self_signed = [&](const std::string& name, const std::string& cn) {
    std::vector<std::string> argv = {"openssl", "req", "-x509"};
    argv.insert(argv.end(), ec.begin(), ec.end());
    argv.insert(argv.end(), {"-keyout", dir_ + "/" + name + ".key", "-out", dir_ + "/" + name + ".pem", "-days",
                             "2", "-subj", "/CN=" + cn});
    return run(argv);
  };
  // Makes a key and a signing request, then has "ca" sign it. The extensions go through a file,
  // where openssl x509 reads them; -CAcreateserial makes the CA's serial file when there is none
  // yet.
  auto issued = [&](const std::string& name, const std::string& cn, const std::string& extensions) {
    std::vector<std::string> argv = {"openssl", "req"};
    argv.insert(argv.end(), ec.begin(), ec.end());
    argv.insert(argv.end(), {"-keyout", dir_ + "/" + name + ".key", "-out", dir_ + "/" + name + ".csr", "-subj",
                             "/CN=" + cn});
    if (!run(argv)) return false;
    WriteFile(dir_ + "/" + name + ".ext", extensions);
    return run({"openssl", "x509", "-req", "-in", dir_ + "/" + name + ".csr", "-CA", ca_file(), "-CAkey",
                dir_ + "/ca.key", "-CAcreateserial", "-out", dir_ + "/" + name + ".pem", "-days", "2",
                "-extfile", dir_ + "/" + name + ".ext"});
  };
  return self_signed("ca", "test-ca-1") && self_signed("other-ca", "test-ca-2") &&
         issued("server", "broker-1", "subjectAltName=IP:127.0.0.1\n") &&
         issued("client", "device-1", "extendedKeyUsage=clientAuth\n") &&
         run({"mosquitto_passwd", "-c", "-b", dir_ + "/passwd", kUser, kPassword});
}

// Makes up to five attempts. The first keeps ports already chosen, which is how a restart returns
// to its old ones; each later attempt picks a new pair. Only a port that was already in use leads
// to another attempt.
bool MosquittoFixture::Launch() {
  // Run as root, mosquitto would drop to its own user, which cannot read
  // the 0600 files made here: it stays the running user.
  const passwd* pw = ::getpwuid(::geteuid());
  const std::string user = pw != nullptr ? pw->pw_name : "root";
  const std::string tls = "cafile " + ca_file() + "\ncertfile " + dir_ + "/server.pem\nkeyfile " + dir_ +
                          "/server.key\n";
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (cert_port_ == 0 || attempt > 0) {
      cert_port_ = FreePort();
      password_port_ = FreePort();
    }
    // Settings per listener keep the certificate demand on one port and the password file on the
    // other. Subscriptions and Connections depend on the full log that "log_type all" gives.
    WriteFile(dir_ + "/mosquitto.conf", "per_listener_settings true\n"
                                        "user " + user + "\n"
                                        "persistence false\n"
                                        "log_dest file " + dir_ + "/mosquitto.log\n"
                                        "log_type all\n"
                                        "listener " + std::to_string(cert_port_) + " 127.0.0.1\n" + tls +
                                        "require_certificate true\n"
                                        "use_identity_as_username true\n"
                                        "listener " + std::to_string(password_port_) + " 127.0.0.1\n" + tls +
                                        "password_file " + dir_ + "/passwd\n");
    // The log may hold "running" from an earlier start, so the wait below is for one more: with
    // one there already, the second counts.
    const size_t started = Count(Log(), "running");
    pid_ = Spawn({kMosquitto, "-c", dir_ + "/mosquitto.conf"}, {}, dir_ + "/stdout.log", dir_ + "/stderr.log");
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      // A zero limit only polls. Once the broker has ended, its pid is forgotten so that Stop
      // cannot signal a process that is gone.
      if (WaitFor(pid_, std::chrono::milliseconds(0)) >= 0) {
        pid_ = -1;
        break;
      }
      // Listening, not a test connection: the tests read the broker's log of
      // connections.
      if (Count(Log(), "running") > started && Listens(cert_port_) && Listens(password_port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A pid still set means that the time ran out with the broker alive.
    if (pid_ > 0) {
      Stop();
      ADD_FAILURE() << "mosquitto did not accept on ports " << cert_port_ << " and " << password_port_ << ": "
                    << Log();
      return false;
    }
    // Lost a port to someone else between choosing and binding: again.
    if (Log().find("Address already in use") == std::string::npos) {
      ADD_FAILURE() << "mosquitto ended at start: " << Log() << ReadWholeFile(dir_ + "/stderr.log");
      return false;
    }
  }
  ADD_FAILURE() << "mosquitto found no free ports";
  return false;
}

// Asks with SIGTERM first and kills after ten seconds; the second wait collects the killed child.
// The guard makes repeated calls harmless and keeps -1 away from kill, where it would mean every
// process that may be signalled.
void MosquittoFixture::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (WaitFor(pid_, std::chrono::seconds(10)) < 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_, std::chrono::seconds(10));
  }
  pid_ = -1;
}

// Launch has already recorded the cause of a failure; this adds that it happened on a restart.
bool MosquittoFixture::Restart() {
  Stop();
  if (Launch()) return true;
  ADD_FAILURE() << "mosquitto did not start again";
  return false;
}

std::string MosquittoFixture::Home(int port) const {
  std::string home = MakeTempDir();
  fs::create_directories(home + "/.config/zarvok-cloud");
  WriteFile(home + "/.config/zarvok-cloud/config.yaml",
            "current: p\nprofiles:\n  p:\n    folder-id: folder-1\n    mqtt: 127.0.0.1:" + std::to_string(port) +
                "\n");
  return home;
}

std::map<std::string, std::string> MosquittoFixture::Env() const { return {{"ORU_TEST_MQTT_CA_FILE", ca_file()}}; }

std::string MosquittoFixture::Log() const { return ReadWholeFile(dir_ + "/mosquitto.log"); }

// Matches by prefix: "dev" also counts a client called "device-1".
size_t MosquittoFixture::Subscriptions(const std::string& client_id_prefix) const {
  return Count(Log(), "Received SUBSCRIBE from " + client_id_prefix);
}

// The full stop and line end close the number, so port 1883 does not match a line about 18830.
size_t MosquittoFixture::Connections(int port) const {
  return Count(Log(), " on port " + std::to_string(port) + ".\n");
}

// `count` is a total, not an increase: to wait for one more, pass the present Subscriptions plus
// one. The count is read before the clock, so a total already reached succeeds even with a zero
// limit.
bool MosquittoFixture::WaitForSubscriptions(const std::string& client_id_prefix, size_t count,
                                            std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (Subscriptions(client_id_prefix) < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The program's path comes first, so the result is the start of a complete argv.
std::vector<std::string> MosquittoFixture::ClientArgs(const std::string& program) const {
  return {"/usr/bin/" + program, "-h", "127.0.0.1", "-p", std::to_string(password_port_), "--cafile", ca_file(),
          "-u", kUser, "-P", kPassword};
}

}  // namespace oru::testing
