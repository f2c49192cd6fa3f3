// The transport's start against servers that misbehave, each played from a
// script of bytes over a socket pair: the version line, the bounds on what
// a server may send before it and on a packet's length, algorithms in
// common, a server that goes away, and one that sends a byte now and then.
#include "pkg/ssh/transport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pkg/ssh/wire.h"
#include "tests/support/hang_guard.h"

namespace pkg::ssh {
namespace {

using ::testing::HasSubstr;

// An unencrypted packet around a payload.
std::string Packet(const std::string& payload) {
  size_t pad = 8 - (5 + payload.size()) % 8;
  if (pad < 4) pad += 8;
  return Builder()
      .U32(static_cast<uint32_t>(1 + payload.size() + pad))
      .Byte(static_cast<uint8_t>(pad))
      .Raw(payload)
      .Raw(std::string(pad, '\0'))
      .Take();
}

std::string KexInit(const std::string& kex, const std::string& host_key, const std::string& cipher) {
  return KexInitMessage(std::string(16, 'c'), kex, host_key, cipher, "hmac-sha2-256");
}

TEST(SSHTransportTest, ServersThatCannotBeUsed) {
  constexpr char kVersion[] = "SSH-2.0-server\r\n";
  std::string chatter;
  for (int i = 0; i < 1100; ++i) chatter += "welcome\r\n";
  struct Case {
    std::string name, script, error;
  } cases[] = {
      {"an SSH 1 server", "SSH-1.5-old\r\n", "the server does not speak SSH 2: SSH-1.5-old"},
      {"more lines before the version than allowed", chatter, "malformed version line from the server"},
      {"a line longer than any version line", std::string(10000, 'x'), "malformed version line from the server"},
      {"a packet longer than the bound", kVersion + Builder().U32(0x7fffffff).Take(),
       "malformed packet length from the server"},
      {"no key exchange in common",
       kVersion + Packet(KexInit("diffie-hellman-group1-sha1", "ssh-ed25519", "aes128-ctr")),
       "the server offers no key exchange this client has"},
      {"no host key algorithm in common", kVersion + Packet(KexInit("curve25519-sha256", "ssh-dss", "aes128-ctr")),
       "the server offers no host key algorithm this client has"},
      {"no cipher in common", kVersion + Packet(KexInit("curve25519-sha256", "ssh-ed25519", "3des-cbc")),
       "the server offers no cipher this client has"},
      {"a server that hangs up after its version", kVersion, "the server closed the connection"},
      {"a server that says why it hangs up",
       kVersion + Packet(Builder().Byte(kMsgDisconnect).U32(2).String("go away").String("").Take()),
       "the server disconnected: go away"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::thread server([&] {
      (void)!::write(fds[1], c.script.data(), c.script.size());
      ::shutdown(fds[1], SHUT_WR);
      char buf[4096];
      while (::read(fds[1], buf, sizeof buf) > 0) {
      }
      ::close(fds[1]);
    });
    auto t = Transport::Start(fds[0], {.version = "SSH-2.0-client", .wait = oru::testing::kHangGuard});
    if (t.ok()) (*t).reset();  // closes the socket
    server.join();
    ASSERT_FALSE(t.ok());
    EXPECT_THAT(t.error()->Text(), HasSubstr(c.error));
  }
}

// A server that keeps sending, one byte at a time, never finishes the
// step: each step ends at its own deadline, however often bytes come.
TEST(SSHTransportTest, EachSetUpStepEndsAtItsDeadline) {
  constexpr char kVersion[] = "SSH-2.0-server\r\n";
  struct Case {
    std::string name, at_once, trickled;
  } cases[] = {
      {"the version exchange", "", std::string(400, 'x')},
      {"the key exchange", kVersion,
       Packet(KexInit("curve25519-sha256", "ssh-ed25519", "aes128-ctr") + std::string(400, 'x'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::thread server([&] {
      (void)!::write(fds[1], c.at_once.data(), c.at_once.size());
      // 20 ms apart: far more often than the wait, for far longer.
      for (char byte : c.trickled) {
        if (::send(fds[1], &byte, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::close(fds[1]);
    });
    const auto started = std::chrono::steady_clock::now();
    auto t = Transport::Start(fds[0], {.version = "SSH-2.0-client", .wait = std::chrono::milliseconds(300)});
    const auto took = std::chrono::steady_clock::now() - started;
    if (t.ok()) (*t).reset();  // closes the socket, which ends the server's sends
    server.join();
    ASSERT_FALSE(t.ok());
    EXPECT_THAT(t.error()->Text(), HasSubstr("the server did not answer in time"));
    EXPECT_LT(took, oru::testing::kHangGuard);
  }
}

}  // namespace
}  // namespace pkg::ssh
