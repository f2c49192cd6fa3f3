// A fake serial-console gateway on libssh's server API, for the console's
// data path (a stock sshd gives a "session" channel without a request no
// window to write into). It records the client's version line and, when the
// test names one, serves only a client that sends it; it takes public-key
// authentication as the test's `authorize` decides, opens the channel with
// a normal window, writes
// "console> " as data and "[err]" as extended data, records every byte it
// receives (each connection starts afresh), and closes the channel or drops
// the connection when asked. One connection at a time.
//
//   SerialGateway gateway({.authorize = [&](const std::string& user, const std::string& wire) { ... }});
//   cloud->SetEndpoint("serialssh", gateway.address());
//   gateway.WaitReceived("a~.");
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tests::testcloud {

class SerialGateway {
 public:
  struct Options {
    // Whether the key (its wire form; a certificate's for a certificate) may
    // log in as `user`.
    std::function<bool(const std::string& user, const std::string& wire)> authorize;
    // Writes nothing on the channel.
    bool silent = false;
    // The version line a client must send ("SSH-2.0-..."); any when empty.
    std::string client_version;
    // The host key's type: "ssh-ed25519", "ssh-rsa" or
    // "ecdsa-sha2-nistp256".
    std::string host_key_type = "ssh-ed25519";
    // The only cipher and MAC the gateway takes, both ways; libssh's
    // defaults when empty.
    std::string cipher, mac;
    // New keys when the keys in use are this many seconds old and the
    // gateway sends; 0 for libssh's default.
    uint32_t rekey_seconds = 0;
    // Writes every byte it receives back as data.
    bool echo = false;
  };
  explicit SerialGateway(Options options);
  ~SerialGateway();
  SerialGateway(const SerialGateway&) = delete;
  SerialGateway& operator=(const SerialGateway&) = delete;

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  // The host key as a known-hosts line for the address, "[127.0.0.1]:PORT
  // ssh-ed25519 AAAA...\n".
  std::string KnownHostsLine() const;
  // The user of the last accepted login; empty before one.
  std::string User() const;
  // The version line of the last client, without its line end.
  std::string ClientVersion() const;
  // The bytes received on the channel so far.
  std::string Received() const;
  // Waits until the bytes received equal `expected` (true), or the limit.
  bool WaitReceived(const std::string& expected, std::chrono::milliseconds limit) const;
  // Closes the open channel (end of file, then close).
  void CloseChannel();
  // Ends the connection's stream without closing the channel first.
  void DropConnection();

  // Internal: what the gateway's thread shares with the test.
  struct State;

 private:
  void Serve();
  std::unique_ptr<State> state_;
  std::string address_;
  std::thread thread_;
};

}  // namespace tests::testcloud
