// Private keys for the tests of the key hider: new keys made by OpenSSL, in
// the forms a PEM file holds them, and OpenSSH's own format of an Ed25519
// key.
//
//   const pkg::ssh::EvpKey key = NewTestKey("EC");
//   const std::string der = PrivateKeyDer(*key, false);  // its PKCS #8
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/ssh/keys.h"

namespace oru::testing {

// `size` bytes drawn in no pattern, as a key's are, the same for the same
// `draw`: a key's bytes that no public key shares.
std::string DrawnBytes(size_t size, uint32_t draw);

// A new key: "RSA" (2048 bits), "EC" (P-256) or "ED25519".
pkg::ssh::EvpKey NewTestKey(std::string_view type);

// The key's private bytes: its PKCS #8, or with `own_form` the form of its
// kind (PKCS #1, SEC 1); and the PEM file that holds them.
std::string PrivateKeyDer(const EVP_PKEY& key, bool own_form);
std::string PrivateKeyPem(const EVP_PKEY& key, bool own_form = false);

// The key's SubjectPublicKeyInfo, and an RSA key's PKCS #1 public key.
std::string PublicKeyInfoDer(const EVP_PKEY& key);
std::string RSAPublicKeyDer(const EVP_PKEY& key);

// OpenSSH's own format of an unencrypted Ed25519 key of the 32 bytes of
// `point` and of `seed`, commented "me@host": its head with the public key,
// then the private part with its check numbers and padding.
std::string OpenSSHKeyBytes(std::string_view point, std::string_view seed);

// The same of an Ed25519 key made by OpenSSL.
std::string OpenSSHKeyBytes(const EVP_PKEY& key);

}  // namespace oru::testing
