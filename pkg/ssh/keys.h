// SSH keys over OpenSSL: the wire form of RSA, Ed25519 and ECDSA (P-256,
// P-384, P-521) public keys, signature checks with a peer's key, and a
// private key (with an OpenSSH certificate or without) that signs.
//
//   ORU_ASSIGN_OR_RETURN(Signer key, Signer::Parse(pem_text, ""));
//   ORU_ASSIGN_OR_RETURN(std::string sig, key.Sign(key.Algorithm({}), data));
//   ORU_RETURN_IF_ERROR(Verify(host_key_blob, "ssh-ed25519", signature, exchange_hash));
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/ssh/wire.h"

namespace pkg::ssh {

struct EvpKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using EvpKey = std::unique_ptr<EVP_PKEY, EvpKeyFree>;

// The wire form of a key's public half.
fendral::errors::Result<std::string> PublicKeyBlob(const EVP_PKEY& key);

// Whether `signature` (the wire form: the algorithm's name, then the
// signature) is one by the key of `blob` over `data` under `algorithm`. The
// key is read as ReadPublicKey reads one, and an RSA key of fewer than 1024
// bits is refused.
fendral::errors::Error Verify(std::string_view blob, std::string_view algorithm, std::string_view signature,
                              std::string_view data);

// A private key, copyable (copies share the key). Thread-compatible.
class Signer {
 public:
  // An RSA key of fewer than 1024 bits is refused, and so is a key whose
  // public half ReadPublicKey does not read.
  static fendral::errors::Result<Signer> FromKey(EvpKey key);
  // A PEM private key (PKCS #1, SEC 1 or PKCS #8; the legacy "Proc-Type"
  // encryption under `passphrase`) or one in OpenSSH's own format, which
  // must be unencrypted. Every failure is one text: OpenSSL does not tell a
  // wrong passphrase from a damaged key.
  static fendral::errors::Result<Signer> Parse(std::string_view text, const std::string& passphrase);

  // This key offering `certificate`, the wire form of an OpenSSH
  // certificate of this key, read whole as ReadCertificate reads one.
  fendral::errors::Result<Signer> WithCertificate(std::string_view certificate) const;

  // What the peer is shown: the certificate when there is one, else the key.
  const std::string& PublicBlob() const { return cert_blob_.empty() ? key_blob_ : cert_blob_; }
  // The bare key's wire form.
  const std::string& KeyBlob() const { return key_blob_; }
  const EVP_PKEY& key() const { return *key_; }

  // The algorithm to authenticate with: for RSA the first of rsa-sha2-512
  // and rsa-sha2-256 the peer announced (rsa-sha2-512 when it announced
  // none), the certificate's form of it when there is a certificate.
  std::string Algorithm(const std::vector<std::string>& peer_algorithms) const;
  // The signature's wire form over `data` for an algorithm Algorithm gave.
  fendral::errors::Result<std::string> Sign(std::string_view algorithm, std::string_view data) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
  std::string key_blob_;
  std::string cert_blob_;
};

}  // namespace pkg::ssh
