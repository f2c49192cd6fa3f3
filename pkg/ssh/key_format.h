// The forms SSH keys take as bytes: the wire form of a public key or of an
// OpenSSH certificate, read field by field for the type it names, and the
// opening of OpenSSH's own private key format.
//
//   if (!pkg::ssh::IsKeyBlob(type, blob)) return pkg::ssh::MalformedKey("bad public key data");
//   ORU_ASSIGN_OR_RETURN(Certificate cert, pkg::ssh::ReadCertificate(type, blob));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::ssh {

// The first bytes of every key in OpenSSH's private key format:
// "openssh-key-v1" and its terminating zero byte.
inline constexpr std::string_view kOpenSSHKeyOpening{"openssh-key-v1\0", 15};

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

// Whether the type names a key: RSA, DSA, the ECDSA curves, Ed25519, the
// security-key types, or a certificate ("...-cert-v01@openssh.com") of one.
bool IsKeyType(std::string_view type);

// Whether the type names a certificate ("...-cert-v01@openssh.com").
bool IsCertificateType(std::string_view type);

// Whether `blob` is whole the wire form of a key of type `type`: the type
// first, then each field of that type's public key (of a certificate, each
// field of the certificate), and nothing after them.
bool IsKeyBlob(std::string_view type, std::string_view blob);

// The certificate of type `type` whose wire form is `blob`. Errors:
// "unknown ssh key type "<type>"" for a certificate of no key type,
// "malformed ssh key: bad certificate data" for a blob that is not one
// whole, "malformed ssh key: bad certificate principals" for principals
// that do not read.
fendral::errors::Result<Certificate> ReadCertificate(std::string_view type, std::string_view blob);

// The error "malformed ssh key: <what>".
fendral::errors::Error MalformedKey(std::string_view what);

}  // namespace pkg::ssh
