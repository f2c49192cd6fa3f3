/*
 * Checks how dial targets are read, what the plain dialer logs and connects to, and how the proxy
 * dialer opens a tunnel or fails. The dials go to real local sockets: a scripted HTTP server plays
 * the proxy, and a Unix listener stands beside it. RuntimeLog captures the log text for the tests
 * that check it, and has to exist before the dial whose lines they look for.
 */
#include "sdk/dial/dialer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <grpcpp/grpcpp.h>

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/pkg/log/core.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "pkg/strutil/base64.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"

namespace sdk::dial {
namespace {

using fendral::errors::TextOf;
using oru::testing::TestingHttpServer;
using pkg::context::Context;
using pkg::netconn::ProxyURL;
using ::testing::HasSubstr;
using ::testing::Not;

// The gRPC runtime's log, collected for the test.
class RuntimeLog {
 public:
  RuntimeLog() {
    api::log::EncoderConfig cfg;
    // Only the message key is set, and the tests below rely on a line ending right after its
    // message.
    cfg.message_key = "m";
    api::log::grpcbridge::RedirectGRPCLog(std::make_shared<api::log::Logger>(
        api::log::NewIOCore(api::log::Level::kDebug, api::log::NewConsoleEncoder(cfg), out_)));
  }
  // The redirection outlasts this object unless it is replaced, so later messages are sent to a
  // logger that drops them.
  ~RuntimeLog() { api::log::grpcbridge::RedirectGRPCLog(api::log::NewNop()); }
  std::string Text() const { return out_->str(); }

 private:
  std::shared_ptr<pkg::ioutil2::StringWriter> out_ = std::make_shared<pkg::ioutil2::StringWriter>();
};

// The proxy is captured by copy, so the chooser can outlive the argument it was made from.
ProxyChooser Always(ProxyURL proxy) {
  return [proxy](const std::string&) -> fendral::errors::Result<std::optional<ProxyURL>> { return proxy; };
}

// One read may bring only part of the bytes, so reads are repeated until enough have come. An
// error or a read of zero bytes ends the loop early and gives a shorter string, which the caller's
// comparison then reports.
std::string ReadAll(pkg::netconn::Conn& conn, size_t want) {
  auto [ctx, cancel] = Context::Background().WithTimeout(oru::testing::kHangGuard);
  std::string got;
  while (got.size() < want) {
    auto n = conn.ReadSome(ctx, &got);
    if (!n.ok() || *n == 0) break;
  }
  cancel();
  return got;
}

TEST(ParseDialTargetTest, ReadsUnixSocketsAndLeavesTheRestToTCP) {
  struct Row {
    const char* target;
    const char* network;
    const char* address;
  };
  const Row rows[] = {
      {"api.example:443", "tcp", "api.example:443"},
      {"[::1]:443", "tcp", "[::1]:443"},
      {"unix:relative/oru.sock", "unix", "relative/oru.sock"},
      {"unix:/run/oru.sock", "unix", "/run/oru.sock"},    // the URL form, its path
      {"unix:///run/oru.sock", "unix", "/run/oru.sock"},  // three slashes: no host
      {"unix://oru.sock", "unix", "oru.sock"},            // no path: the host
      {"dns:///api.example:443", "tcp", "dns:///api.example:443"},
      {"unixish:/x", "tcp", "unixish:/x"},
  };
  for (const Row& row : rows) {
    DialTarget got = parseDialTarget(row.target);
    EXPECT_EQ(got.network, row.network) << row.target;
    EXPECT_EQ(got.address, row.address) << row.target;
  }
}

// The plain dialer logs its three lines and connects to TCP and Unix
// addresses alike; the peer it names is the address connected to.
TEST(DialerTest, DialsAndLogsAsTheRuntimesTransportLogs) {
  RuntimeLog log;
  TestingHttpServer server({});
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::seconds(5));
  auto conn = NewDialer()(ctx, address);
  ASSERT_TRUE(conn.ok()) << TextOf(conn.error());
  // The time left is taken just after the five-second context is made, so it prints as 4.99 or the
  // like. The match holds while less than a second has passed.
  EXPECT_THAT(log.Text(), HasSubstr("Dialing " + address + " with timeout 4."));
  // The newline pins the end of the peer's address, so a longer port number would not match.
  EXPECT_THAT(log.Text(), HasSubstr("Dial " + address + " successfully connected to: " + address + "\n"));

  const std::string dir = oru::testing::MakeTempDir();
  const std::string path = dir + "/oru.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes a Unix connect from the listen backlog, so the two dials below succeed
  // without an accept.
  ASSERT_EQ(::listen(listener, 4), 0);
  for (const std::string& target : {"unix:" + path, "unix://" + path}) {
    // The background context has no deadline, which is what produces the "without deadline" line
    // checked after the loop.
    auto unix_conn = NewDialer()(Context::Background(), target);
    ASSERT_TRUE(unix_conn.ok()) << target << ": " << TextOf(unix_conn.error());
    EXPECT_EQ((*unix_conn)->remote(), path);
  }
  EXPECT_THAT(log.Text(), HasSubstr("Dialing unix:" + path + " without deadline"));
  ::close(listener);

  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  auto refused = NewDialer()(ctx, closed);
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(log.Text(),
              HasSubstr("Dial " + closed + " failed: cannot connect to " + closed + ": connection refused"));
  // The refused dial above still runs under this context, so it is cancelled only now.
  cancel();
}

// The tunnel's request, its authorisation, and what the proxy sends after a
// granted tunnel, which the connection's reads give first.
TEST(ProxyDialerTest, AsksForTheTunnelAndKeepsTheBytesAfterTheAnswer) {
  RuntimeLog log;
  // The extra bytes follow the blank line directly, so they can arrive in the same read as the
  // answer's head. The handshake has to hand them back to the connection for ReadAll to see them.
  TestingHttpServer proxy({{"service.test:443", {.raw = "HTTP/1.1 200 Connection established\r\n\r\nfirst bytes"}}});
  const std::string host = "127.0.0.1:" + std::to_string(proxy.port());
  struct Row {
    std::string user_info;
    std::string authorization;  // "" for none
  };
  // The user information is percent-decoded before it is encoded as Base64, so "%40" goes out as
  // "@". A user without a password still gets the colon, and empty user information sends no
  // header.
  const Row rows[] = {
      {"user-1:pass%40word", "Proxy-Authorization: Basic " + pkg::strutil::Base64("user-1:pass@word") + "\r\n"},
      {"user-1", "Proxy-Authorization: Basic " + pkg::strutil::Base64("user-1:") + "\r\n"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user_info);
    auto dial = NewProxyDialer(NewDialer(), Always({.host = host, .user_info = row.user_info}));
    auto conn = dial(Context::Background(), "service.test:443");
    ASSERT_TRUE(conn.ok()) << TextOf(conn.error());
    EXPECT_EQ(ReadAll(**conn, 11), "first bytes");
    // Comparing the whole head also proves that the last row carries no authorisation line.
    EXPECT_EQ(proxy.Heads().back(),
              "CONNECT service.test:443 HTTP/1.1\r\nHost: service.test:443\r\nUser-Agent: grpc-c++/" + grpc::Version() +
                  "\r\n" + row.authorization + "\r\n");
  }
  EXPECT_THAT(log.Text(), HasSubstr("Dial " + host + " successfully connected to: " + host + "\n"));
  EXPECT_THAT(log.Text(), HasSubstr("Using proxy " + host + " for dialing service.test:443\n"));
  // Only the proxy's own address may be dialed by the plain dialer. The "Using proxy" line does
  // not match here, because its "dialing" is in lower case.
  EXPECT_THAT(log.Text(), Not(HasSubstr("Dialing service.test")));
}

// A refusal, a hostile answer, a chooser that fails or names no proxy.
TEST(ProxyDialerTest, EndsWithTheHandshakesErrors) {
  const std::string head_limit = "reading server HTTP response: the response headers are longer than 65536 bytes";
  // Two of the answers break the head limit in different ways. A filler line is 10 + 1000 + 2 =
  // 1012 bytes, so the 65th passes 65536, while the long status line exceeds it alone with 1 << 20
  // characters.
  TestingHttpServer proxy({
      {"refused.test:443", {407, "Proxy Authentication Required", "who are you\x1b[2J"}},
      {"endless.test:443", {.raw = "HTTP/1.1 200 OK\r\n", .flood = "X-Filler: " + std::string(1000, 'x') + "\r\n"}},
      {"long.test:443", {.raw = "HTTP/1.1 200 " + std::string(1 << 20, 'x') + "\r\n\r\n"}},
      {"silent.test:443", {.hold = true}},
      {"unended.test:443", {.raw = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 100\r\n\r\nshort", .hold = true}},
  });
  auto dial = NewProxyDialer(NewDialer(), Always({.host = "127.0.0.1:" + std::to_string(proxy.port())}));
  struct Row {
    const char* address;
    std::string error;
  };
  // A refusal whose body arrives whole is quoted in full, with its escape byte made printable. The
  // unended one promises 100 bytes and sends 5, so its error gives only the status.
  const Row rows[] = {
      {"refused.test:443",
       "failed to do connect handshake, response: \"HTTP/1.1 407 Proxy Authentication Required\\r\\n"
       "Content-Length: 15\\r\\nConnection: close\\r\\n\\r\\nwho are you\\x1b[2J\""},
      {"endless.test:443", head_limit},
      {"long.test:443", head_limit},
      {"silent.test:443", "reading server HTTP response: context deadline exceeded"},
      {"unended.test:443", "failed to do connect handshake, status code: 502 Bad Gateway"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    const auto started = std::chrono::steady_clock::now();
    // The two held answers never finish, so this one-second limit is what ends those dials.
    auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::seconds(1));
    auto conn = dial(ctx, row.address);
    cancel();
    ASSERT_FALSE(conn.ok());
    EXPECT_EQ(TextOf(conn.error()), row.error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard);
  }

  // A chooser's own error is returned as it is, with no dial at all; only errDisabled leads to a
  // direct one.
  auto broken = NewProxyDialer(NewDialer(), [](const std::string&) -> fendral::errors::Result<std::optional<ProxyURL>> {
    return fendral::errors::Plain("no such proxy");
  });
  auto conn = broken(Context::Background(), "service.test:443");
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(TextOf(conn.error()), "no such proxy");

  const std::string direct = "127.0.0.1:" + std::to_string(proxy.port());
  auto none = NewProxyDialer(NewDialer(), [](const std::string&) -> fendral::errors::Result<std::optional<ProxyURL>> {
    // An empty optional is a success that names no proxy; mapAddress turns it into errDisabled,
    // and the address is dialed directly.
    return std::optional<ProxyURL>();
  });
  auto plain = none(Context::Background(), direct);
  ASSERT_TRUE(plain.ok()) << TextOf(plain.error());
  EXPECT_EQ((*plain)->remote(), direct);
}

}  // namespace
}  // namespace sdk::dial
