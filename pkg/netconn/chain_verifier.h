// Checks a TLS server's certificate chain the way a TLS client does: from the
// certificates the server sent up to a trusted root, for the purpose of a TLS
// server, and for the host name or IP address that was dialled. The roots
// come from a PEM text (a roots file), or from hashed directories, which are
// read by subject hash so that only the roots a chain needs are loaded.
//
//   auto verifier = ChainVerifier::FromHashedDirs({"/etc/ssl/certs"});
//   if (auto reason = verifier->Verify(chain_pem, "api.example")) { /* refused: *reason */ }
#pragma once

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::netconn {

class ChainVerifier {
 public:
  // Trusts every certificate of the PEM text; an error when it holds none.
  static fendral::errors::Result<std::shared_ptr<const ChainVerifier>> FromPEM(std::string_view pem);
  // Trusts the roots of the hashed directories, looked up as chains need them.
  static std::shared_ptr<const ChainVerifier> FromHashedDirs(const std::vector<std::string>& dirs);

  explicit ChainVerifier(X509_STORE* store);
  ~ChainVerifier();
  ChainVerifier(const ChainVerifier&) = delete;
  ChainVerifier& operator=(const ChainVerifier&) = delete;

  // Nothing when `chain_pem` (the server's certificate first, then the
  // others it sent, as PEM) leads to a trusted root and names `host` (a DNS
  // name, or an IP address in text form); otherwise the reason it does not.
  // Safe to call from several threads at once.
  std::optional<std::string> Verify(std::string_view chain_pem, std::string_view host) const;
  // Makes the TLS client context trust these roots (and no others) in its
  // own handshakes.
  void Trust(SSL_CTX* ctx) const;

 private:
  X509_STORE* store_;
};

// Has a chain check take a server for `host` (a DNS name, or an IP address
// in text form) only where its certificate names it: an address among its
// IP addresses; a name among its DNS names, a wildcard only as a whole
// leftmost label, never by the subject's common name, and a name written
// with its final dot ("api.example.") as the same name without it.
void ExpectServerName(X509_VERIFY_PARAM* param, std::string_view host);

// The name a TLS client sends as the server's (SNI) and checks its
// certificate for: the host without a final dot.
std::string ServerNameOf(std::string_view host);

// Whether the directory holds an entry named by subject hash ("1a2b3c4d.0"),
// as `openssl rehash` makes them.
bool IsHashedDir(const std::string& dir);

}  // namespace pkg::netconn
