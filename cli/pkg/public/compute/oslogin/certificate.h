// OpenSSH public keys and certificates in their authorized-keys form: one
// line of optional options, the key type, the Base64 of the key's wire form
// and an optional comment. Certificates of RSA, DSA, ECDSA, Ed25519 and the
// security-key types are read field by field.
//
//   ORU_ASSIGN_OR_RETURN(AuthorizedKey key, ParseAuthorizedKey(line));
//   ORU_ASSIGN_OR_RETURN(std::optional<Certificate> cert, ParseCertificate(key));
//   if (cert && !cert->valid_principals.empty()) user = cert->valid_principals[0];
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::compute::oslogin {

// One key of an authorized-keys line.
//   type: the type named inside the wire form ("ssh-rsa",
//     "ssh-ed25519-cert-v01@openssh.com").
//   wire: the decoded wire form; two lines hold the same key exactly when
//     their wire forms are equal, whatever their options and comments.
//   comment: the text after the key, blanks at its ends removed.
struct AuthorizedKey {
  std::string type;
  std::string wire;
  std::string comment;
};

// The fields of an OpenSSH certificate, in the order of its wire form.
//   key: the wire fields of the certified public key (for RSA e and n), raw.
//   cert_type: 1 for a user certificate, 2 for a host certificate.
//   critical_options, extensions: the packed name/data lists, raw.
//   signature_key: the wire form of the signing CA's public key.
struct Certificate {
  std::string type;
  std::string nonce;
  std::string key;
  uint64_t serial = 0;
  uint32_t cert_type = 0;
  std::string key_id;
  std::vector<std::string> valid_principals;
  uint64_t valid_after = 0;
  uint64_t valid_before = 0;
  std::string critical_options;
  std::string extensions;
  std::string signature_key;
  std::string signature;
};

// Parses one authorized-keys line (a trailing line break is allowed). The
// key must be of a known type, its wire form complete and name the same
// type as the line.
fendral::errors::Result<AuthorizedKey> ParseAuthorizedKey(std::string_view line);

// The certificate a key holds; nullopt for a plain public key.
fendral::errors::Result<std::optional<Certificate>> ParseCertificate(const AuthorizedKey& key);

// Whether the type names a certificate ("...-cert-v01@openssh.com").
bool IsCertificateType(std::string_view type);

}  // namespace cli::public_::compute::oslogin
