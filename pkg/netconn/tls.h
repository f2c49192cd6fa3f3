// Certificates for the tool's own TLS clients: PEM blocks, X.509
// certificates, pools of trusted roots and client key pairs loaded from PEM
// files.
//
//   auto block = DecodePEM(text);                    // the first block, if any
//   ORU_ASSIGN_OR_RETURN(Certificate ca, ParseCertificate(block->bytes));
//   CertPool pool;
//   pool.Add(ca);
//   ORU_ASSIGN_OR_RETURN(KeyPair pair, LoadX509KeyPair("client.pem", "client.key"));
#pragma once

#include <openssl/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::netconn {

// One PEM block: its type ("CERTIFICATE"), its headers and its decoded bytes.
struct PEMBlock {
  std::string type;
  std::map<std::string, std::string> headers;
  std::string bytes;
};

// The first PEM block of the text, none when there is no well-formed one.
std::optional<PEMBlock> DecodePEM(std::string_view text);

// A parsed X.509 certificate; copies share it.
class Certificate {
 public:
  Certificate() = default;
  // Takes over one reference of `x509`.
  explicit Certificate(X509* x509);
  X509* get() const { return x509_.get(); }
  explicit operator bool() const { return x509_ != nullptr; }
  // The subject in OpenSSL's one-line form.
  std::string Subject() const;

 private:
  std::shared_ptr<X509> x509_;
};

// Parses one DER-encoded certificate.
fendral::errors::Result<Certificate> ParseCertificate(std::string_view der);

// The roots a TLS client trusts: exactly these, never the system's.
class CertPool {
 public:
  void Add(Certificate cert) { certs_.push_back(std::move(cert)); }
  const std::vector<Certificate>& certs() const { return certs_; }
  size_t size() const { return certs_.size(); }

 private:
  std::vector<Certificate> certs_;
};

// A client certificate chain (leaf first) with its private key.
struct KeyPair {
  std::vector<Certificate> chain;
  std::shared_ptr<EVP_PKEY> key;
};

// Loads the certificate chain of one PEM file and the private key of another
// as one pair; the key must belong to the leaf. The key file's text is a
// secret of the run (pkg::logutil::RegisterSecret) from its reading on. File
// errors read like the operating system's ("open x: no such file or
// directory").
fendral::errors::Result<KeyPair> LoadX509KeyPair(const std::string& cert_file, const std::string& key_file);

}  // namespace pkg::netconn
