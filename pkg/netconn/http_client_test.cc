#include "pkg/netconn/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <thread>

#include "tests/support/testing_http_server.h"
#include "pkg/fs/fs.h"
#include "tests/support/run_oru.h"

namespace pkg::netconn {
namespace {

using fendral::errors::TextOf;
using oru::testing::TestingHttpServer;
using ::testing::HasSubstr;

TEST(HttpClientTest, ParsesAddresses) {
  auto u = ParseURL("https://Example.org/a/b?c=d#frag").value();
  EXPECT_EQ(u.scheme, "https");
  EXPECT_EQ(u.host, "Example.org");
  EXPECT_EQ(u.port, 443);
  EXPECT_EQ(u.request_uri, "/a/b?c=d");
  auto v = ParseURL("http://[::1]:8080").value();
  EXPECT_EQ(v.host, "::1");
  EXPECT_EQ(v.port, 8080);
  EXPECT_EQ(v.request_uri, "/");
  for (const char* bad : {"example.org/x", "ftp://x/", "http://", "http://h:99999/", "http://h:x/", "http://a b/"}) {
    EXPECT_FALSE(ParseURL(bad).ok()) << bad;
  }
}

TEST(HttpClientTest, GetsFromLoopbackAndBoundsTheBody) {
  TestingHttpServer srv({{"/big", {200, "OK", std::string(1000, 'x')}}});
  auto ctx = pkg::context::Context::Background();
  auto ok = HttpGet(ctx, srv.URL() + "/big", {});
  ASSERT_TRUE(ok.ok()) << TextOf(ok.error());
  EXPECT_EQ(ok->body.size(), 1000u);
  EXPECT_EQ(ok->status_text, "200 OK");
  auto bounded = HttpGet(ctx, srv.URL() + "/big", {.max_body = 999});
  ASSERT_FALSE(bounded.ok());
  EXPECT_THAT(TextOf(bounded.error()), HasSubstr("larger than 999 bytes"));
}

// A peer's reply is bounded whatever it claims: every size, the head, each
// chunk line and the time. Each row ends within a second or two, with the
// cause in the error, and a reply that is well formed gives its body.
TEST(HttpClientTest, HostileRepliesAreRefusedInBoundedTime) {
  using Answer = TestingHttpServer::Answer;
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    Answer answer;
    // The body, or the words of the error when not empty.
    std::string body;
    std::string error;
    size_t max_body = 1000;
  };
  const Case cases[] = {
      {"chunks with extensions and upper-case sizes",
       {.raw = chunked + "4;x=1\r\nabcd\r\nA \r\n0123456789\r\n0\r\n\r\n"},
       "abcd0123456789"},
      {"chunks up to the limit", {.raw = chunked + "3\r\nabc\r\n1\r\nd\r\n0\r\n\r\n"}, "abcd", "", 4},
      {"one chunk byte past the limit", {.raw = chunked + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"}, "",
       "the response body is larger than 4 bytes", 4},
      {"a chunk size that wraps the offset", {.raw = chunked + "FFFFFFFFFFFFFFEC\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"a wrapping chunk size, then a flood",
       {.raw = chunked + "FFFFFFFFFFFFFFEC\r\n", .flood = std::string(65536, 'x')},
       "",
       "the response body is larger than 1000 bytes"},
      {"a size of many digits", {.raw = chunked + std::string(40, 'f') + "\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"a chunk size line that is no number", {.raw = chunked + "ZZ\r\nabc\r\n0\r\n\r\n"}, "",
       "the chunk size line \"ZZ\" is not a hexadecimal number"},
      {"an empty chunk size line", {.raw = chunked + "\r\n"}, "",
       "the chunk size line \"\" is not a hexadecimal number"},
      {"a chunk size line without end", {.raw = chunked, .flood = std::string(65536, '1')}, "",
       "a chunk size line of the response body is longer than 4096 bytes"},
      {"chunk data without its line end", {.raw = chunked + "3\r\nabcXY0\r\n\r\n"}, "",
       "a chunk of 3 bytes of the response body does not end with a line end"},
      {"small chunks without end", {.raw = chunked, .flood = "1\r\nx\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"chunks cut off", {.raw = chunked + "5\r\nab"}, "",
       "the connection closed before the last chunk of the response body"},
      {"a length past the limit", {.raw = ok + "Content-Length: 1001\r\n\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"a length of twenty digits", {.raw = ok + "Content-Length: 18446744073709551617\r\n\r\n"}, "",
       "the response's Content-Length \"18446744073709551617\" is not a number of bytes"},
      {"a length that is no number", {.raw = ok + "Content-Length: -1\r\n\r\n"}, "",
       "the response's Content-Length \"-1\" is not a number of bytes"},
      {"two different lengths", {.raw = ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"}, "",
       "the response gives two different lengths, 3 and 4 bytes"},
      {"a body shorter than its length", {.raw = ok + "Content-Length: 10\r\n\r\nabc"}, "",
       "the connection closed after 3 of the 10 bytes of the response body"},
      {"a body without a length that does not end", {.raw = ok + "\r\n", .flood = std::string(65536, 'x')}, "",
       "the response body is larger than 1000 bytes"},
      {"headers that do not end", {.raw = ok, .flood = "X-Filler: " + std::string(1000, 'x') + "\r\n"}, "",
       "the response headers are longer than 65536 bytes"},
      {"a status that is no number", {.raw = "HTTP/1.1 2x0 OK\r\n\r\n"}, "",
       "the response does not start with an HTTP/1.x status line: \"HTTP/1.1 2x0 OK\""},
      {"no answer at all", {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", .hold = true}, "",
       "timed out waiting for the response headers"},
      {"a body that never comes", {.raw = ok + "Content-Length: 5\r\n\r\nab", .hold = true}, "",
       "timed out reading the response body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestingHttpServer srv({{"/x", c.answer}});
    auto start = std::chrono::steady_clock::now();
    auto r = HttpGet(pkg::context::Context::Background(), srv.URL() + "/x",
                     {.request_timeout = std::chrono::milliseconds(500), .max_body = c.max_body});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << TextOf(r.error());
      EXPECT_EQ(r->body, c.body);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(TextOf(r.error()), "GET " + srv.URL() + "/x: " + c.error);
    }
  }
}

// Exchange keeps the head of an answer whose body fails, and reads no body
// where the caller says so.
TEST(HttpClientTest, ExchangeReportsTheBodyApart) {
  TestingHttpServer srv({{"/short", {.raw = "HTTP/1.1 500 Boom\r\nContent-Length: 9\r\n\r\nabc"}},
                         {"/held", {.raw = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", .hold = true}}});
  const auto ctx = pkg::context::Context::Background();
  URL short_url{.scheme = "http", .host = "127.0.0.1", .port = srv.port(), .request_uri = "/short"};
  auto r = Exchange(ctx, short_url, {}, {.request_timeout = std::chrono::seconds(2)});
  ASSERT_TRUE(r.ok()) << TextOf(r.error());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->status_text, "500 Boom");
  EXPECT_EQ(r->head, "HTTP/1.1 500 Boom\r\nContent-Length: 9\r\n\r\n");
  EXPECT_EQ(TextOf(r->body_error), "the connection closed after 3 of the 9 bytes of the response body");
  EXPECT_EQ(r->body, "");

  URL held{.scheme = "http", .host = "127.0.0.1", .port = srv.port(), .request_uri = "/held"};
  auto start = std::chrono::steady_clock::now();
  auto skipped = Exchange(ctx, held, {}, {.read_body = [](int status) { return status != 404; }});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_TRUE(skipped.ok()) << TextOf(skipped.error());
  EXPECT_EQ(skipped->status, 404);
  EXPECT_EQ(skipped->body_error, nullptr);
}

// An https request goes through the environment's proxy by the one proxy
// rule, with the proxy's user and password as Basic authorisation.
TEST(HttpClientTest, TunnelsThroughTheEnvironmentsProxy) {
  TestingHttpServer proxy({{"service.test:443", {407, "Proxy Authentication Required", ""}}});
  ::setenv("HTTPS_PROXY", ("http://u:p@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  ::setenv("NO_PROXY", "", 1);
  auto r = HttpGet(pkg::context::Context::Background(), "https://service.test/x",
                   {.request_timeout = std::chrono::seconds(5), .use_env_proxy = true});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(TextOf(r.error()),
            "GET https://service.test/x: failed to do connect handshake, response: \"HTTP/1.1 407 Proxy Authentication "
            "Required\\r\\nContent-Length: 0\\r\\nConnection: close\\r\\n\\r\\n\"");
  ASSERT_EQ(proxy.Heads().size(), 1u);
  EXPECT_EQ(proxy.Heads()[0],
            "CONNECT service.test:443 HTTP/1.1\r\nHost: service.test:443\r\nProxy-Authorization: Basic dTpw\r\n\r\n");
}

TEST(HttpClientTest, RefusesPlainHttpOffLoopbackWhenTLSIsRequired) {
  auto r = HttpGet(pkg::context::Context::Background(), "http://updates.example.org/x", {.require_tls = true});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(TextOf(r.error()), HasSubstr("refusing plain http"));
  EXPECT_TRUE(IsLoopbackHost("127.0.0.2"));
  EXPECT_TRUE(IsLoopbackHost("localhost"));
  EXPECT_FALSE(IsLoopbackHost("128.0.0.1"));
}

// A TLS server on loopback with a self-signed certificate for "localhost".
class TlsServer {
 public:
  TlsServer() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert_, name);
    X509_sign(cert_, key_, EVP_sha256());
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TlsServer() {
    ::close(lfd_);
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  // Writes the certificate as a PEM file, to serve as the trusted roots.
  std::string WriteCert(const std::string& dir) {
    std::string path = dir + "/root.pem";
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert_);
    std::fclose(f);
    return path;
  }
  // Serves one connection while the client fetches the host's address.
  fendral::errors::Result<HttpResponse> Fetch(const std::string& host) {
    std::thread server([this] {
      int c = ::accept(lfd_, nullptr, nullptr);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        // Read the request first: closing over unread data resets the
        // connection under the client's feet.
        std::string head;
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<size_t>(n));
        }
        const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        SSL_write(ssl, answer, sizeof answer - 1);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(c);
    });
    auto r = HttpGet(pkg::context::Context::Background(), fmt::format("https://{}:{}/", host, port_),
                     {.require_tls = true});
    server.join();
    return r;
  }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  int lfd_ = -1;
  int port_ = 0;
};

TEST(HttpClientTest, ChecksTheCertificateAndItsHostName) {
  TlsServer srv;
  auto untrusted = srv.Fetch("localhost");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_THAT(TextOf(untrusted.error()), HasSubstr("certificate"));

  std::string dir = oru::testing::MakeTempDir();
  ::setenv("SSL_CERT_FILE", srv.WriteCert(dir).c_str(), 1);
  auto trusted = srv.Fetch("localhost");
  auto wrong_name = srv.Fetch("127.0.0.1");
  ::unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(trusted.ok()) << TextOf(trusted.error());
  EXPECT_EQ(trusted->body, "ok");
  ASSERT_FALSE(wrong_name.ok());
  EXPECT_THAT(TextOf(wrong_name.error()), HasSubstr("certificate"));
}

}  // namespace
}  // namespace pkg::netconn
