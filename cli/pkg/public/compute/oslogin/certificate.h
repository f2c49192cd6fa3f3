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
#include "pkg/ssh/key_format.h"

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

// The fields of an OpenSSH certificate (pkg::ssh::Certificate).
using Certificate = pkg::ssh::Certificate;

// Parses one authorized-keys line (a trailing line break is allowed). The
// key must be of a known type, its wire form complete and name the same
// type as the line.
fendral::errors::Result<AuthorizedKey> ParseAuthorizedKey(std::string_view line);

// The certificate a key holds; nullopt for a plain public key.
fendral::errors::Result<std::optional<Certificate>> ParseCertificate(const AuthorizedKey& key);

}  // namespace cli::public_::compute::oslogin
