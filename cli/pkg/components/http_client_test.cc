/*
 * Checks the address parser and the GET client over real loopback sockets, so nothing here needs
 * outside network access. The plain cases talk to TestingHttpServer. The TLS case builds its own
 * key, certificate and listener, then runs the server's side of each connection on a second
 * thread. Trust is switched on through the SSL_CERT_FILE environment variable, which belongs to
 * the whole process, so the untrusted fetch has to come first.
 */
#include "cli/pkg/components/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <thread>

#include "cli/pkg/components/testing_http_server.h"
#include "pkg/fs/fs.h"
#include "tests/support/run_oru.h"

namespace cli::components {
namespace {

using fendral::errors::TextOf;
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
  // Each row breaks one rule: no scheme, a scheme other than http or https, no host, a port above
  // 65535, a port that is no number, a space in the host.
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
  // The body is 1000 bytes, so 999 is the largest bound that must still refuse it.
  auto bounded = HttpGet(ctx, srv.URL() + "/big", {.max_body = 999});
  ASSERT_FALSE(bounded.ok());
  EXPECT_THAT(TextOf(bounded.error()), HasSubstr("larger than 999 bytes"));
}

TEST(HttpClientTest, RefusesPlainHttpOffLoopbackWhenTLSIsRequired) {
  auto r = HttpGet(pkg::context::Context::Background(), "http://updates.example.org/x", {.require_tls = true});
  ASSERT_FALSE(r.ok());
  // The text matters: a failed name lookup would be an error too, but would not prove the refusal.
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
    // The issuer equals the subject, which makes the certificate its own root. Names, dates and
    // key must be set before X509_sign, because the signature covers them.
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
    // The port was left 0 in the bind, so the kernel picked a free one; it is read back here for
    // the address in Fetch.
    socklen_t len = sizeof a;
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TlsServer() {
    ::close(lfd_);
    // The context holds its own references to certificate and key, so the two frees below release
    // only this object's.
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
    // The handshake needs both ends active at once, hence the thread. The socket already listens,
    // so a client that connects before accept is queued.
    std::thread server([this] {
      int c = ::accept(lfd_, nullptr, nullptr);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      // A client that rejects the certificate makes the handshake fail; then no answer is sent and
      // the connection is just closed.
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
        // The size less one leaves out the string's closing NUL.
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
  // Same server and same trusted root: only the name differs from the certificate's "localhost".
  auto wrong_name = srv.Fetch("127.0.0.1");
  ::unsetenv("SSL_CERT_FILE");
  // The assertions wait until the variable is unset, as a failing ASSERT returns at once and would
  // leave it set for later tests.
  ASSERT_TRUE(trusted.ok()) << TextOf(trusted.error());
  EXPECT_EQ(trusted->body, "ok");
  ASSERT_FALSE(wrong_name.ok());
  EXPECT_THAT(TextOf(wrong_name.error()), HasSubstr("certificate"));
}

}  // namespace
}  // namespace cli::components
