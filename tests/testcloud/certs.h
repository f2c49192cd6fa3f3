// Throw-away certificates made with OpenSSL for the tests: the test cloud's
// CA and its server certificate for 127.0.0.1 and localhost, and any other
// chain a test needs (intermediates, other names, other validity).
//
//   TestCertificate root = IssueCertificate({.common_name = "root-1", .ca = true});
//   TestCertificate leaf = IssueCertificate({.common_name = "leaf-1", .alt_names = "DNS:localhost"}, &root);
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <string>

namespace tests::testcloud {

struct TestCertificates {
  std::string ca_pem;
  // The server's certificate, followed by any intermediates it sends.
  std::string server_cert_pem;
  std::string server_key_pem;
};

// A certificate with the private key of its subject.
struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;
};

struct CertificateOptions {
  std::string common_name;
  // The subjectAltName value ("IP:127.0.0.1,DNS:localhost"); none when empty.
  std::string alt_names;
  // A CA may sign certificates; any other certificate is a TLS server's.
  bool ca = false;
  // The validity, relative to now.
  std::chrono::seconds not_before = -std::chrono::hours(1);
  std::chrono::seconds not_after = std::chrono::hours(7 * 24);
  // The extended key usage of a server certificate.
  std::string extended_key_usage = "serverAuth";
  // The subject's key: an RSA key of this many bits, or a P-256 key when 0.
  int rsa_bits = 0;
};

// Issues a certificate signed by `issuer`, or self-signed when there is none.
// Aborts when OpenSSL fails: the tests cannot run without it.
TestCertificate IssueCertificate(const CertificateOptions& options, const TestCertificate* issuer = nullptr);

// A new CA and a server certificate it issued for 127.0.0.1 and localhost.
TestCertificates MakeTestCertificates();

// A TLS server context serving the first certificate of `cert_pem` with the
// key of `key_pem`. Aborts when they do not load.
SSL_CTX* NewServerContext(const std::string& cert_pem, const std::string& key_pem);

}  // namespace tests::testcloud
