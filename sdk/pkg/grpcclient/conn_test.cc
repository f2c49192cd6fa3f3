#include "sdk/pkg/grpcclient/conn.h"

#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "api/pkg/log/core.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "sdk/pkg/grpcclient/channel_peer.h"

#include "tests/support/hang_guard.h"
#include "tests/support/loopback_name_server.h"
#include "tests/support/ports.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::grpcclient {
namespace {

// What a TLS server does with the client's offer of HTTP/2.
enum class Offer {
  kChosen,   // takes it
  kIgnored,  // chooses no protocol
  kRefused,  // ends the handshake with its alert that it takes none offered
};

// A TLS server on loopback that completes every handshake, choosing HTTP/2,
// and then says nothing: no HTTP/2 settings ever come. Or a handshake that
// takes no HTTP/2, as `offer` says.
class SilentHTTP2Server {
 public:
  explicit SilentHTTP2Server(Offer offer = Offer::kChosen)
      : listener_(tests::testcloud::ListenOnLoopback()), offer_(offer) {
    const auto certs = tests::testcloud::MakeTestCertificates();
    ctx_ = SSL_CTX_new(TLS_server_method());
    BIO* cert_bio = BIO_new_mem_buf(certs.server_cert_pem.data(), static_cast<int>(certs.server_cert_pem.size()));
    BIO* key_bio = BIO_new_mem_buf(certs.server_key_pem.data(), static_cast<int>(certs.server_key_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
    SSL_CTX_set_alpn_select_cb(
        ctx_,
        [](SSL*, const unsigned char** out, unsigned char* out_len, const unsigned char* in, unsigned int in_len,
           void* arg) {
          const Offer offer = *static_cast<const Offer*>(arg);
          if (offer == Offer::kRefused) return SSL_TLSEXT_ERR_ALERT_FATAL;
          static const unsigned char kH2[] = {2, 'h', '2'};
          unsigned char* chosen = nullptr;
          if (offer == Offer::kIgnored ||
              SSL_select_next_proto(&chosen, out_len, kH2, sizeof kH2, in, in_len) != OPENSSL_NPN_NEGOTIATED) {
            return SSL_TLSEXT_ERR_NOACK;
          }
          *out = chosen;
          return SSL_TLSEXT_ERR_OK;
        },
        &offer_);
    (void)!::pipe(wake_);
    thread_ = std::thread([this] {
      // A client that gives up on the handshake leaves the server's writes
      // failing, not ending the process.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      char wake = 0;
      for (int fd; (fd = tests::testcloud::AcceptOrWake(listener_.fd, wake_[0], &wake)) >= 0 || wake == 0;) {
        if (fd < 0) continue;
        // A client that never finishes its handshake holds the loop up for a while only.
        const timeval limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        (void)SSL_accept(ssl);
        held_.push_back(ssl);
      }
    });
  }
  ~SilentHTTP2Server() {
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    for (SSL* ssl : held_) {
      ::close(SSL_get_fd(ssl));
      SSL_free(ssl);
    }
    SSL_CTX_free(ctx_);
    for (int fd : {listener_.fd, wake_[0], wake_[1]}) ::close(fd);
  }
  const std::string& address() const { return listener_.address; }

 private:
  tests::testcloud::LoopbackListener listener_;
  Offer offer_;
  SSL_CTX* ctx_ = nullptr;
  int wake_[2] = {-1, -1};
  std::vector<SSL*> held_;
  std::thread thread_;
};

// A server on a Unix socket (a path, or an abstract name after a NUL) that
// answers every connection with `answer` once the client has written, and
// closes it; with no answer, it holds each connection in silence.
class UnixPeer {
 public:
  UnixPeer(std::string address, std::string answer) : address_(std::move(address)), answer_(std::move(answer)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    address_.copy(addr.sun_path, address_.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || ::listen(fd_, 64) != 0) {
      ADD_FAILURE() << "cannot listen on a Unix socket";
    }
    (void)!::pipe(wake_);
    thread_ = std::thread([this] {
      char wake = 0;
      for (int fd; (fd = tests::testcloud::AcceptOrWake(fd_, wake_[0], &wake)) >= 0 || wake == 0;) {
        if (fd < 0) continue;
        if (answer_.empty()) {
          held_.push_back(fd);
          continue;
        }
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        if (::poll(&p, 1, oru::testing::kHangGuardPollMs) == 1 && ::recv(fd, buf, sizeof buf, 0) > 0) {
          (void)!::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
      }
    });
  }
  ~UnixPeer() {
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : held_) ::close(fd);
    for (int fd : {fd_, wake_[0], wake_[1]}) ::close(fd);
    if (address_[0] != '\0') ::unlink(address_.c_str());
  }

 private:
  std::string address_;
  std::string answer_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<int> held_;
  std::thread thread_;
};

constexpr char kHTTP1Answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";

// A dial that waits out its time-out says why the channel's attempts failed
// when a plain connect to the address the channel dials can tell (a name
// without a port at 443), also when the channel never got as far as a
// failed attempt (its name's lookup is never answered, by the system's name
// service or by the target's own name server), and when the server took the
// connection, and the TLS handshake if any, but sent no HTTP/2 settings: at
// every address the channel dials, those of a list (each in its own time)
// and of a name its own name server gives, and at a Unix socket.
TEST(DialTest, ATimedOutDialNamesTheLastAttemptsFailure) {
  // Before the runtime starts its threads, which the name service must cover.
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const tests::testcloud::LoopbackListener silent = tests::testcloud::ListenOnLoopback();
  const SilentHTTP2Server no_settings;
  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  const std::string socket = oru::testing::MakeTempDir() + "/oru.sock";
  const UnixPeer silent_socket(socket, "");
  const UnixPeer http1_abstract(std::string("\0oru-test-http1-", 16) + std::to_string(::getpid()), kHTTP1Answer);
  const oru::testing::LoopbackNameServer name_server, quiet_name_server({.silent = true});
  // Its answer's name is a pointer to itself, which the channel's resolver
  // refuses; and one that answers every question with its failure.
  const oru::testing::LoopbackNameServer looping_name_server({.reply = [](const std::string& question) {
    std::string m = question;
    m[2] = '\x81';
    m[3] = '\x80';
    m[7] = 1;
    return m + std::string{'\xc0', static_cast<char>(question.size())} +
           std::string("\0\x01\0\x01\0\0\0\x3c\0\x04\x7f\0\0\x01", 14);
  }});
  // A good answer of 36 addresses, longer than a datagram without
  // extensions, over UDP only: the channel asks for it again over TCP, and
  // so does the attempt beside it.
  const auto long_answer = [](const std::string& question) {
    std::string m = question;
    m[2] = '\x81';
    m[3] = '\x80';
    m[7] = 36;
    for (int i = 0; i < 36; ++i) m += std::string("\xc0\x0c\0\x01\0\x01\0\0\0\x3c\0\x04\x7f\0\0\x01", 16);
    return m;
  };
  const oru::testing::LoopbackNameServer long_answer_name_server({.reply = long_answer, .tcp = false});
  const oru::testing::LoopbackNameServer failing_name_server({.reply = [](const std::string& question) {
    std::string m = question;
    m[2] = '\x81';
    m[3] = '\x82';
    return m;
  }});
  const oru::testing::TestingHttpServer http1({});
  const std::string h1 = "127.0.0.1:" + std::to_string(http1.port());
  struct Row {
    std::string address;
    std::string want;
    Security security = Security::kPlaintext;
  };
  const Row rows[] = {
      {"127.0.0.1:" + std::to_string(oru::testing::FreePort()),
       "context deadline exceeded (last attempt: connection refused)"},
      {"gateway.silent.test:443", "context deadline exceeded (last attempt: host name lookup timed out)"},
      {"gateway.hosts.test", "context deadline exceeded (last attempt: connection refused)"},
      {"dns:///[::1]:" + std::to_string(oru::testing::FreePort()),
       "context deadline exceeded (last attempt: connection refused)"},
      {silent.address, "context deadline exceeded (last attempt: the server sent no HTTP/2 settings)"},
      {no_settings.address(), "context deadline exceeded (last attempt: the server sent no HTTP/2 settings)",
       Security::kTLSSkipVerify},
      // Without TLS the HTTP/2 preface is the first thing sent: a TLS server
      // takes it for no handshake and waits, an HTTP/1 one answers it.
      {no_settings.address(), "context deadline exceeded (last attempt: the server sent no HTTP/2 settings)"},
      // Past an address that refuses, the one the channel dials next.
      {"ipv4:" + closed + "," + silent.address,
       "context deadline exceeded (last attempt: the server sent no HTTP/2 settings)"},
      // A silent address leaves the next one time to answer.
      {"ipv4:" + silent.address + "," + h1,
       "context deadline exceeded (last attempt: the server answered in HTTP/1, not HTTP/2)"},
      {"dns://" + name_server.address() + "/gateway-1.test:" + closed.substr(closed.find(':') + 1),
       "context deadline exceeded (last attempt: connection refused)"},
      // The name's own name server never answers: the channel has no address.
      {"dns://" + quiet_name_server.address() + "/gateway-1.test:443",
       "context deadline exceeded (last attempt: host name lookup timed out)"},
      // It answers what the channel cannot take: why it could not.
      {"dns://" + looping_name_server.address() + "/gateway-1.test:443",
       "context deadline exceeded (last attempt: host name lookup failed: the name server's answer is malformed: a "
       "name's pointers loop)"},
      {"dns://" + long_answer_name_server.address() + "/gateway-1.test:443",
       "context deadline exceeded (last attempt: host name lookup failed: the answer does not fit a datagram, and "
       "asking again over TCP failed: cannot connect to " +
           long_answer_name_server.address() + ": connection refused)"},
      {"dns://" + failing_name_server.address() + "/gateway-1.test:443",
       "context deadline exceeded (last attempt: host name lookup failed: the name server answered with error code 2)"},
      {"unix:" + socket, "context deadline exceeded (last attempt: the server sent no HTTP/2 settings)"},
      {"unix://" + socket, "context deadline exceeded (last attempt: TLS handshake timed out)",
       Security::kTLSSkipVerify},
      {"unix-abstract:oru-test-http1-" + std::to_string(::getpid()),
       "context deadline exceeded (last attempt: TLS handshake failed: wrong version number)",
       Security::kTLSSkipVerify},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    auto conn =
        Dial(Context::Background(), row.address, {WithSecurity(row.security), WithBlock(std::chrono::seconds(2))});
    ASSERT_FALSE(conn.ok()) << row.address;
    EXPECT_EQ(fendral::errors::TextOf(conn.error()), row.want) << row.address;
    // The time-out stands: the dial neither gives up early nor runs long.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(1900)) << row.address;
    EXPECT_LT(took, oru::testing::kHangGuard) << row.address;
  }
  ::close(silent.fd);
}

// A server that every attempt finds alike unable to carry the channel ends
// the dial at once, whatever its time-out: it takes no HTTP/2 in its TLS
// handshake, or answers in HTTP/1, at every address the channel dials.
TEST(DialTest, ADialEndsAtOnceOnAServerThatSpeaksNoHTTP2) {
  const SilentHTTP2Server ignores(Offer::kIgnored), refuses(Offer::kRefused);
  const oru::testing::TestingHttpServer http1({}), other_http1({});
  const std::string h1 = "127.0.0.1:" + std::to_string(http1.port());
  const std::string other_h1 = "127.0.0.1:" + std::to_string(other_http1.port());
  const std::string abstract = "oru-test-http1-at-once-" + std::to_string(::getpid());
  const UnixPeer http1_abstract(std::string(1, '\0') + abstract, kHTTP1Answer);
  const std::string answered_http1 = "the server answered in HTTP/1, not HTTP/2";
  struct Row {
    std::string target;
    Security security;
    std::string want;
  };
  const Row rows[] = {
      {ignores.address(), Security::kTLSSkipVerify,
       "the server does not speak HTTP/2: its TLS handshake chose no \"h2\" protocol"},
      {refuses.address(), Security::kTLSSkipVerify,
       "the server does not speak HTTP/2: its TLS handshake refused the \"h2\" protocol"},
      {h1, Security::kPlaintext, answered_http1},
      {"ipv4:" + h1 + "," + other_h1, Security::kPlaintext, answered_http1},
      {"unix-abstract:" + abstract, Security::kPlaintext, answered_http1},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    auto conn =
        Dial(Context::Background(), row.target, {WithSecurity(row.security), WithBlock(2 * oru::testing::kHangGuard)});
    ASSERT_FALSE(conn.ok()) << row.target;
    EXPECT_EQ(fendral::errors::TextOf(conn.error()), row.want) << row.target;
    EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard) << row.target;
  }
}

// A target the channel cannot connect to fails at once with why, before any
// channel is made, whatever the dial's time-out.
TEST(DialTest, ATargetTheChannelCannotUseFailsAtOnce) {
  const std::string port = std::to_string(oru::testing::FreePort());
  const struct {
    std::string target;
    std::string want;
  } rows[] = {
      {"https://127.0.0.1:" + port,
       "the scheme \"https\" is not one the connection can use: give the endpoint as "
       "\"127.0.0.1:" +
           port + "\""},
      {"127.0.0.1", "an IP address needs a port: give the endpoint as \"127.0.0.1:443\""},
      {"ipv4:127.0.0.1", "the address \"127.0.0.1\" of the endpoint names no port"},
      // A name server the channel cannot ask for the name.
      {"dns://127.0.0.1:99999/gateway-1.test:1",
       "the port \"99999\" of the address \"127.0.0.1:99999\" is not a number from 1 to 65535"},
      {"dns://a/gateway-1.test:1", "the endpoint's name server \"a\" is no IP address"},
      // A user or password in any form, named without them.
      {"https://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"https://127.0.0.1:" + port + "\" holds a user name, which is not supported"},
      {"dns://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"dns://127.0.0.1:" + port + "\" holds a user name, which is not supported"},
      {"unix://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"unix://127.0.0.1:" + port + "\" holds a user name, which is not supported"},
  };
  for (const auto& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    auto conn = Dial(Context::Background(), row.target,
                     {WithSecurity(Security::kPlaintext), WithBlock(2 * oru::testing::kHangGuard)});
    ASSERT_FALSE(conn.ok()) << row.target;
    EXPECT_EQ(fendral::errors::TextOf(conn.error()), row.want);
    EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard) << row.target;
  }
}

// A connect that the runtime makes itself is logged as the plain dialer logs
// its own, with the address it reached: for a name, the one it resolved to.
TEST(DialTest, LogsTheRuntimesConnectWithThePeer) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  api::log::EncoderConfig cfg;
  cfg.message_key = "m";
  api::log::grpcbridge::RedirectGRPCLog(std::make_shared<api::log::Logger>(
      api::log::NewIOCore(api::log::Level::kDebug, api::log::NewConsoleEncoder(cfg), out)));
  int port = 0;
  grpc::CallbackGenericService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterCallbackGenericService(&service);
  auto server = builder.BuildAndStart();
  ASSERT_NE(server, nullptr);
  const std::string peer = "127.0.0.1:" + std::to_string(port);
  for (const std::string& target : {"localhost:" + std::to_string(port), peer}) {
    auto conn =
        Dial(Context::Background(), target, {WithSecurity(Security::kPlaintext), WithBlock(std::chrono::seconds(5))});
    ASSERT_TRUE(conn.ok()) << fendral::errors::TextOf(conn.error());
    EXPECT_EQ(ConnectedPeer(target), peer);
    EXPECT_NE(out->str().find("Dialing " + target + " with timeout 4."), std::string::npos) << out->str();
    EXPECT_NE(out->str().find("Dial " + target + " successfully connected to: " + peer + "\n"), std::string::npos)
        << out->str();
  }
  EXPECT_EQ(ConnectedPeer("[0:0::1]:1"), "[::1]:1");
  server->Shutdown();
  api::log::grpcbridge::RedirectGRPCLog(api::log::NewNop());
}

}  // namespace
}  // namespace sdk::grpcclient
