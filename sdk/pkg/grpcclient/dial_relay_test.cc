#include "sdk/pkg/grpcclient/dial_relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::grpcclient {
namespace {

using fendral::errors::TextOf;
using pkg::context::Context;
using std::chrono::milliseconds;

// The relay's address, as the runtime connects to it.
struct RelayAddress {
  sockaddr_un addr{};
  socklen_t len = 0;
};

RelayAddress AddressOf(const DialRelay& relay) {
  const std::string name = relay.ChannelTarget().substr(std::strlen("unix-abstract:"));
  RelayAddress a;
  a.addr.sun_family = AF_UNIX;
  std::memcpy(a.addr.sun_path + 1, name.data(), name.size());
  a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return a;
}

int Connect(const DialRelay& relay) {
  const RelayAddress a = AddressOf(relay);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != 0) {
    ADD_FAILURE() << "cannot connect to the relay";
  }
  return fd;
}

// What arrives on fd until `want` bytes came, the peer closed, or the hang
// guard passed.
std::string Receive(int fd, size_t want) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + oru::testing::kHangGuard;
  char buf[65536];
  while (got.size() < want && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Whether the peer closes fd within the hang guard.
bool Closes(int fd) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return ::poll(&p, 1, oru::testing::kHangGuardPollMs) == 1 && ::recv(fd, &c, 1, 0) <= 0;
}

// A server on loopback that echoes what it gets on each connection.
class EchoServer {
 public:
  EchoServer() : listener_(tests::testcloud::ListenOnLoopback()) {
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(listener_.fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[65536];
        for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
          if (::send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        ::close(c);
      }
    });
  }
  ~EchoServer() {
    ::shutdown(listener_.fd, SHUT_RDWR);
    thread_.join();
    ::close(listener_.fd);
  }
  // A dialer to the server whose connections give `first` before the echo.
  dial::Dialer DialerWith(std::string first) const {
    return [this, first](const Context& ctx, const std::string&) -> fendral::errors::Result<dial::NetConn> {
      const int port = std::stoi(listener_.address.substr(listener_.address.rfind(':') + 1));
      auto conn = pkg::netconn::Conn::Dial(ctx, "127.0.0.1", port, oru::testing::kHangGuard);
      if (conn.ok()) (*conn)->Unread(first);
      return conn;
    };
  }

 private:
  tests::testcloud::LoopbackListener listener_;
  std::thread thread_;
};

// Both ways, through buffers far smaller than what passes, the dialer's
// own bytes first.
TEST(DialRelayTest, RelaysBothWaysTheDialersBytesFirst) {
  EchoServer echo;
  auto relay = DialRelay::Start({.address = "echo-1", .dialer = echo.DialerWith("early "), .tls = false});
  ASSERT_TRUE(relay.ok()) << TextOf(relay.error());
  const int fd = Connect(**relay);
  const std::string payload(4 << 20, 'p');
  std::thread writer([&] {
    for (size_t off = 0; off < payload.size();) {
      const ssize_t n = ::send(fd, payload.data() + off, payload.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  });
  const std::string got = Receive(fd, 6 + payload.size());
  writer.join();
  EXPECT_EQ(got.size(), 6 + payload.size());
  EXPECT_EQ(got.substr(0, 6), "early ");
  EXPECT_EQ(got.find_first_not_of('p', 6), std::string::npos);
  EXPECT_EQ((*relay)->LastDialError(), nullptr);
  ::close(fd);
}

// A failed dial is kept before the runtime's connection closes; a dial that
// succeeds clears it. A tunnel whose server does not start with a TLS record
// ends at once, naming its first bytes.
TEST(DialRelayTest, KeepsWhyTheLatestDialFailed) {
  EchoServer echo;
  std::atomic<int> dials{0};
  auto good = echo.DialerWith("");
  auto relay = DialRelay::Start(
      {.address = "echo-1",
       .dialer = [&](const Context& ctx, const std::string& address) -> fendral::errors::Result<dial::NetConn> {
         if (dials++ == 0) return fendral::errors::Plain("no tunnel today");
         return good(ctx, address);
       },
       .tls = false});
  ASSERT_TRUE(relay.ok()) << TextOf(relay.error());
  int fd = Connect(**relay);
  EXPECT_TRUE(Closes(fd));
  EXPECT_EQ(TextOf((*relay)->LastDialError()), "no tunnel today");
  ::close(fd);
  fd = Connect(**relay);
  ASSERT_EQ(::send(fd, "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(Receive(fd, 1), "x");
  EXPECT_EQ((*relay)->LastDialError(), nullptr);
  ::close(fd);

  struct Row {
    std::string first;
    bool ends;
  };
  const Row rows[] = {
      {"junk after the answer", true},
      {std::string("\x16\x03\x01", 3), false},  // a handshake record
      {std::string("\x15\x03\x03", 3), false},  // an alert
  };
  for (const Row& row : rows) {
    auto tls = DialRelay::Start({.address = "echo-1", .dialer = echo.DialerWith(row.first), .tls = true});
    ASSERT_TRUE(tls.ok()) << TextOf(tls.error());
    const int c = Connect(**tls);
    if (row.ends) {
      EXPECT_TRUE(Closes(c));
      EXPECT_EQ(TextOf((*tls)->LastDialError()),
                "the connection to echo-1 does not lead to a TLS server: it begins with \"junk after the a\"");
    } else {
      EXPECT_EQ(Receive(c, row.first.size()), row.first);
      EXPECT_EQ((*tls)->LastDialError(), nullptr);
    }
    ::close(c);
  }
  // The answer is quoted up to a bound: a secret of the run that the cut
  // falls inside is hidden from where it begins.
  pkg::logutil::RegisterSecret("tunnel-secret-0123456789");
  auto cut = DialRelay::Start(
      {.address = "echo-1", .dialer = echo.DialerWith("junk tunnel-secret-0123456789 after"), .tls = true});
  ASSERT_TRUE(cut.ok()) << TextOf(cut.error());
  const int c = Connect(**cut);
  EXPECT_TRUE(Closes(c));
  EXPECT_EQ(TextOf((*cut)->LastDialError()),
            "the connection to echo-1 does not lead to a TLS server: it begins with \"junk *** hidden ***\"");
  ::close(c);
  pkg::logutil::ForgetSecrets();
}

// A relay for a channel without TLS learns why by sending the HTTP/2
// preface straight through its own dial: an echo gives the preface back in
// place of settings, an HTTP/1 server its status line, as it does to every
// attempt.
TEST(DialRelayTest, ProbesAPlaintextServerWithoutTLS) {
  EchoServer echo;
  struct Row {
    std::string first;
    std::string want;
    bool lasting;  // every attempt meets the same
  };
  const Row rows[] = {
      {"", "the server's first HTTP/2 frame is not its settings", false},
      {"HTTP/1.1 400 Bad Request\r\n\r\n", "the server answered in HTTP/1, not HTTP/2", true},
  };
  for (const Row& row : rows) {
    auto relay = DialRelay::Start({.address = "echo-1", .dialer = echo.DialerWith(row.first), .tls = false});
    ASSERT_TRUE(relay.ok()) << TextOf(relay.error());
    auto failure = (*relay)->Probe(Context::Background(), oru::testing::kHangGuard);
    ASSERT_TRUE(failure) << row.first;
    EXPECT_EQ(failure->reason, row.want);
    EXPECT_EQ(failure->lasting, row.lasting) << row.first;
  }
}

// Another process may not use the relay: its connection is closed before
// anything is dialled.
TEST(DialRelayTest, TurnsAwayOtherProcesses) {
  std::atomic<int> dials{0};
  auto relay =
      DialRelay::Start({.address = "echo-1",
                        .dialer = [&](const Context&, const std::string&) -> fendral::errors::Result<dial::NetConn> {
                          ++dials;
                          return fendral::errors::Plain("dialled");
                        }});
  ASSERT_TRUE(relay.ok()) << TextOf(relay.error());
  const RelayAddress a = AddressOf(**relay);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != 0) ::_exit(2);
    pollfd p{fd, POLLIN, 0};
    char c;
    ::_exit(::poll(&p, 1, oru::testing::kHangGuardPollMs) == 1 && ::recv(fd, &c, 1, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dials.load(), 0);
  EXPECT_EQ((*relay)->LastDialError(), nullptr);
}

// Stopping cancels a dial in flight and ends relayed connections, soon.
TEST(DialRelayTest, StopsSoonWithDialsAndConnectionsInFlight) {
  EchoServer echo;
  std::atomic<bool> dialling{false}, cancelled{false};
  auto good = echo.DialerWith("");
  auto relay = DialRelay::Start(
      {.address = "echo-1",
       .dialer = [&](const Context& ctx, const std::string& address) -> fendral::errors::Result<dial::NetConn> {
         if (!dialling.exchange(true)) {
           while (!ctx.Done()) std::this_thread::sleep_for(milliseconds(5));
           cancelled = true;
           return ctx.Err();
         }
         return good(ctx, address);
       },
       .dial_timeout = std::chrono::duration_cast<milliseconds>(2 * oru::testing::kHangGuard),
       .tls = false});
  ASSERT_TRUE(relay.ok()) << TextOf(relay.error());
  const int stuck = Connect(**relay);
  while (!dialling) std::this_thread::sleep_for(milliseconds(5));
  const int relayed = Connect(**relay);
  ASSERT_EQ(::send(relayed, "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(Receive(relayed, 1), "x");

  const auto started = std::chrono::steady_clock::now();
  relay->reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(Closes(stuck));
  EXPECT_TRUE(Closes(relayed));
  ::close(stuck);
  ::close(relayed);
}

}  // namespace
}  // namespace sdk::grpcclient
