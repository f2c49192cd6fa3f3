// The forms SSH keys take as bytes: the wire form of a public key or of an
// OpenSSH certificate, each field read as the key's type has it (the one
// reader of keys for the SSH client and for the public-key check), and the
// opening of OpenSSH's own private key format.
//
//   const pkg::ssh::NamedKeyType named = pkg::ssh::FindKeyType(type);
//   if (!named || pkg::ssh::CheckKeyBlob(named, blob)) return refusal;
//   ORU_ASSIGN_OR_RETURN(pkg::ssh::PublicKey key, pkg::ssh::ReadPublicKey(host_key_blob));
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::ssh {

// The first bytes of every key in OpenSSH's private key format:
// "openssh-key-v1" and its terminating zero byte.
inline constexpr std::string_view kOpenSSHKeyOpening{"openssh-key-v1\0", 15};

// An ECDSA curve: its name in SSH key types ("nistp256") and in OpenSSL
// ("prime256v1"), the bytes of one coordinate of its points, and the digest
// its signatures are made over.
struct Curve {
  std::string_view ssh;
  std::string_view group;
  int nid;
  size_t coordinate_bytes;
  const EVP_MD* (*digest)();
};

// The curve OpenSSL names `group`; nullptr for a curve SSH keys do not use.
const Curve* CurveOfGroup(std::string_view group);

enum class KeyKind { kRSA, kDSA, kECDSA, kEd25519 };

// A plain key type: its name and its certificates' name, the kind of key,
// the curve of an ECDSA key, and whether it is a security key's, whose wire
// form ends with the application the key is for.
struct KeyType {
  std::string_view name;
  std::string_view certificate_name;
  KeyKind kind;
  const Curve* curve;
  bool security_key;
};

// What a key type's name names: a plain key type, or a certificate
// ("...-cert-v01@openssh.com") of a key of one. `name` is the name looked up.
struct NamedKeyType {
  std::string_view name;
  const KeyType* key = nullptr;  // nullptr: the name names no key
  bool certificate = false;
  explicit operator bool() const { return key != nullptr; }
};

// RSA, DSA, the ECDSA curves, Ed25519, the security-key types, and the
// certificates of each.
NamedKeyType FindKeyType(std::string_view name);

// A plain public key read from its wire form; the views point into the bytes
// read.
//   fields: the wire form of the key's fields after its type's name, as they
//     stand (what a certificate of the key holds after its nonce).
//   exponent, modulus: an RSA key's numbers, big-endian without leading zeros.
//   point: an ECDSA key's encoded point, a point of its curve; an Ed25519
//     key's 32 bytes.
//   application: a security key's.
struct PublicKey {
  const KeyType* type = nullptr;
  std::string_view fields;
  std::string_view exponent;
  std::string_view modulus;
  std::string_view point;
  std::string_view application;
};

// The plain public key whose wire form is `blob`, whole: the type first, then
// each field as that type has it, nothing after them. An Ed25519 key is 32
// bytes; an ECDSA key names its type's curve and holds a point of it (0x04
// and both coordinates, or 0x02 or 0x03 and one), which OpenSSL finds on the
// curve; RSA's exponent and modulus are positive and odd, the exponent at
// least 3 and below the modulus, the modulus of at most 16384 bits and, over
// 3072 bits, the exponent of at most 64 (what OpenSSL verifies with); DSA's
// numbers are positive, the prime of at most 10000 bits and the others below
// it; a security key's application follows its key. Errors: "unknown ssh key
// type "<type>"", and "malformed ssh key: <what>" for a field that does not
// read as its type's.
fendral::errors::Result<PublicKey> ReadPublicKey(std::string_view blob);

// The fields of an OpenSSH certificate, in the order of its wire form.
//   key: the wire fields of the certified public key, raw (PublicKey::fields).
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

// The certificate whose wire form is `blob`, of the certificate type `type`:
// its certified key read as ReadPublicKey reads one of its type, then each
// field of the certificate, the signing key a plain public key, nothing after
// them. Errors: "malformed ssh key: bad certificate data" for a blob that
// is not one whole, "malformed ssh key: bad certificate principals" for
// principals that do not read, and ReadPublicKey's for a key.
fendral::errors::Result<Certificate> ReadCertificate(const NamedKeyType& type, std::string_view blob);

// Why `blob` is not whole the wire form of a key of type `type` (a plain key
// as ReadPublicKey reads it, or a certificate as ReadCertificate does), such
// as "malformed ssh key: key type "<named>" inside a "<type>" key" for one
// that names another type first; none when it is one.
fendral::errors::Error CheckKeyBlob(const NamedKeyType& type, std::string_view blob);

// The error "unknown ssh key type "<name>"", of a name that names no key
// (FindKeyType).
fendral::errors::Error UnknownKeyType(std::string_view name);

// The error "malformed ssh key: <what>".
fendral::errors::Error MalformedKey(std::string_view what);

}  // namespace pkg::ssh
