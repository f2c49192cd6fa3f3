// A scripted MQTT peer on 127.0.0.1 for the client's own tests: for what a
// real broker cannot be made to do (a CONNACK that never comes, malformed
// lengths, a connection dropped before the PUBACK). Plain TCP, or TLS with a
// certificate of the caller's; every accepted connection runs the script on
// a task of its own.
//
//   FakeMqttBroker broker([](FakeMqttConn& conn, int n) {
//     conn.Read();                      // CONNECT
//     conn.Write(std::string("\x20\x02\x00\x00", 4));
//   });
//   ... options.broker = broker.address();
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hang_guard.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace oru::testing {

// One control packet as read: its first byte and its body.
struct FakePacket {
  unsigned char header = 0;
  std::string body;
  int type() const { return header >> 4; }
  int flags() const { return header & 0x0f; }
};

class FakeMqttConn {
 public:
  // Over `ssl` when given (which it then owns).
  explicit FakeMqttConn(int fd, SSL* ssl = nullptr) : fd_(fd), ssl_(ssl) {}
  ~FakeMqttConn();
  // The next whole packet; none at the end of the stream or after `limit`.
  std::optional<FakePacket> Read(std::chrono::milliseconds limit = kHangGuard);
  // Blocks until the client has taken the bytes (or is gone); false when
  // they could not all be written.
  bool Write(const std::string& bytes);
  // Whether the client closed its end within `limit`.
  bool WaitClosed(std::chrono::milliseconds limit = kHangGuard);
  void Close();

 private:
  // Up to `size` bytes within `limit`: <0 at the end or on an error, 0 when
  // nothing came in time.
  long ReadSome(char* out, size_t size, std::chrono::milliseconds limit);

  int fd_;
  SSL* ssl_;
  std::string buf_;
};

// The server certificate and key files of a TLS broker.
struct FakeMqttTls {
  std::string cert_file;
  std::string key_file;
};

class FakeMqttBroker {
 public:
  using Script = std::function<void(FakeMqttConn& conn, int index)>;
  explicit FakeMqttBroker(Script script, std::optional<FakeMqttTls> tls = std::nullopt);
  ~FakeMqttBroker();

  int port() const { return port_; }
  std::string address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }
  // Closes the listening socket: later connects are refused.
  void StopListening();

 private:
  Script script_;
  SSL_CTX* tls_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::thread accept_thread_;
  std::vector<std::thread> scripts_;
};

// The bytes of a CONNACK with that return code.
std::string FakeConnack(int return_code);

}  // namespace oru::testing
