// An SSH server driven by a script, for the client's tests of servers that
// misbehave once the connection is encrypted: it accepts one connection on
// 127.0.0.1 and runs the test's script on its own thread. The script does
// the handshake (curve25519-sha256, an Ed25519 host key, aes128-ctr with
// hmac-sha2-256 both ways, no strict key exchange), then sends and reads
// what it likes: messages, part of a packet, a new key exchange with
// another host key, the end of the stream or a reset.
//
//   ScriptedSSHServer server([](ScriptedSSHServer::Conn& c) {
//     if (!c.Handshake() || !c.SignInAndOpen()) return;
//     c.Send(Builder().Byte(kMsgChannelData).U32(5).String("x").Take());
//   });
//   ... Client::Connect({.address = server.address(), .host_keys = {server.HostKey()}, ...})
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "pkg/ssh/keys.h"

namespace tests::testcloud {

class ScriptedSSHServer {
 public:
  // The secrets of the first key exchange, as the client must hold them
  // too; filled before Handshake returns. Kept where the test puts them.
  struct Secrets {
    unsigned char shared[32];  // K, the X25519 result
    // Keys, IVs and MAC keys in the order C, A, E, D, B, F.
    unsigned char derived[6][32];
  };

  // One connection; every call is made by the script on the server's
  // thread. Every fault ends what the call does with false or nullopt.
  class Conn {
   public:
    ~Conn();
    // The version exchange and the first key exchange.
    bool Handshake();
    // The sign-in (any key is taken) and the opening of the "session"
    // channel, which the server numbers 7, with a window of `window`.
    bool SignInAndOpen(uint32_t window = 1 << 20);
    // The next message from the client; nullopt at the end of the stream.
    std::optional<std::string> Read();
    // One message, encrypted once the handshake is done.
    bool Send(std::string_view payload);
    // The first `n` bytes of the packet that Send would write.
    bool SendPartial(std::string_view payload, size_t n);
    // Bytes as they are, one at a time `gap` apart, until the client goes
    // or they are all sent.
    void Trickle(std::string_view bytes, std::chrono::milliseconds gap);
    // A new key exchange that shows `host_key`: the client's offer and key
    // exchange value read (messages before them dropped), the reply and
    // new keys sent. The client's answer: its new keys, or whatever it
    // sends instead; nullopt when it sends nothing before the stream ends.
    std::optional<std::string> Rekey(const pkg::ssh::Signer& host_key);
    // Whether the client has ended the stream; what it sent meanwhile is
    // dropped unread.
    bool ClientGone();
    // Drops what the client sends until it ends the stream or `limit`
    // passes, so that a client that goes on does not hold the test up.
    void AwaitEnd(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The end of the stream; a reset.
    void Close();
    void Reset();

    struct State;

   private:
    friend class ScriptedSSHServer;
    explicit Conn(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
  };

  struct Options {
    // Filled by the first key exchange when given.
    Secrets* secrets = nullptr;
  };
  explicit ScriptedSSHServer(std::function<void(Conn&)> script) : ScriptedSSHServer(std::move(script), Options{}) {}
  ScriptedSSHServer(std::function<void(Conn&)> script, Options options);
  // Waits for the script to end.
  ~ScriptedSSHServer();
  ScriptedSSHServer(const ScriptedSSHServer&) = delete;
  ScriptedSSHServer& operator=(const ScriptedSSHServer&) = delete;

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  // The host key's wire form.
  const std::string& HostKey() const { return host_key_.PublicBlob(); }
  // Waits for the script to end; then the range of the server thread's
  // stack, which holds what the script computed.
  void Join();
  std::pair<uintptr_t, uintptr_t> StackRange() const { return stack_; }

 private:
  pkg::ssh::Signer host_key_;
  std::string address_;
  int listen_fd_ = -1;
  std::pair<uintptr_t, uintptr_t> stack_{0, 0};
  std::thread thread_;
};

// A new Ed25519 key.
pkg::ssh::Signer NewEd25519Key();

}  // namespace tests::testcloud
