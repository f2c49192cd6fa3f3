// Debian's mosquitto broker on 127.0.0.1 for the MQTT tests, run from a
// temporary directory with a CA of its own: one TLS listener that requires
// a client certificate (its subject's CN becomes the user name) and one
// that takes user names and passwords from a file made by mosquitto_passwd.
// The server certificate names 127.0.0.1. Besides, a client certificate
// issued by the CA, and a second CA that issued nothing the broker shows.
//
//   auto broker = MosquittoFixture::Start();
//   RunOru({"iot", "mqtt", "publish", ...}, {.env = broker->Env(), .home = broker->Home(broker->cert_port())});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/background_process.h"

namespace oru::testing {

class MosquittoFixture {
 public:
  static constexpr const char* kUser = "user-1";
  static constexpr const char* kPassword = "Passw0rd-of-user-1";

  // Starts the broker and waits until both listeners accept; a missing peer
  // (mosquitto, mosquitto_passwd, openssl) fails the calling test with a
  // fatal failure and gives null.
  static std::unique_ptr<MosquittoFixture> Start();
  ~MosquittoFixture();

  int cert_port() const { return cert_port_; }
  int password_port() const { return password_port_; }
  const std::string& dir() const { return dir_; }
  std::string ca_file() const { return dir_ + "/ca.pem"; }
  std::string other_ca_file() const { return dir_ + "/other-ca.pem"; }
  std::string client_cert() const { return dir_ + "/client.pem"; }
  std::string client_key() const { return dir_ + "/client.key"; }

  // A fresh home whose profile sends MQTT to 127.0.0.1 at that port.
  std::string Home(int port) const;
  // ORU_TEST_MQTT_CA_FILE naming the broker's CA.
  std::map<std::string, std::string> Env() const;
  // The broker's log so far.
  std::string Log() const;
  // How often the log says a client with an id starting so subscribed.
  size_t Subscriptions(const std::string& client_id_prefix) const;
  // How often the log says a connection came in on `port` (a refused
  // login never names its client id).
  size_t Connections(int port) const;
  // Waits up to `limit` until Subscriptions reaches `count`.
  bool WaitForSubscriptions(const std::string& client_id_prefix, size_t count,
                            std::chrono::milliseconds limit) const;
  // The arguments of mosquitto_sub/_pub that reach the password listener.
  std::vector<std::string> ClientArgs(const std::string& program) const;

  // Stops the broker and starts it again on the same ports; fails the
  // calling test (non-fatally) and gives false when it cannot.
  bool Restart();

 private:
  MosquittoFixture() = default;
  bool MakeCertificates();
  bool Launch();
  void Stop();

  std::string dir_;
  int cert_port_ = 0;
  int password_port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace oru::testing
