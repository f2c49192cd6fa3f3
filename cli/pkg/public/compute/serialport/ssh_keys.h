// Keys of the serial console: the instance metadata entry "ssh-keys" (lines
// of "login:authorized_keys line"), and the private key, with its
// certificate or without, that the console signs in with.
//
//   auto [value, changed] = AppendSSHKeys(metadata["ssh-keys"], "admin", key);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fendral/errors/error.h"
#include "pkg/ssh/keys.h"

namespace cli::public_::compute::serialport {

// A public key: its type name and wire form.
struct PublicKey {
  std::string type;
  std::string wire;
  // "type base64\n": the authorized_keys line, no comment.
  std::string AuthorizedKey() const;
};

// Whether `line` is login's entry for the key: the part before the first
// ":" equals login byte for byte and the rest is an authorized_keys line
// (options and a comment allowed) of the same wire form.
bool CompareSSHKeys(std::string_view line, std::string_view login, std::string_view wire);

// The "ssh-keys" value with login's entry for the key: unchanged (false)
// when a line already holds it, else every line kept, each ended by a line
// feed, and "login:<authorized_keys line>" appended.
std::pair<std::string, bool> AppendSSHKeys(std::string_view value, std::string_view login, const PublicKey& key);

// A private key, a certificate attached or not.
using Key = pkg::ssh::Signer;

// The public key that a key shows (its certificate when it holds one).
PublicKey PublicKeyOf(const Key& key);

// A private key from its PEM or OpenSSH text; an empty passphrase for none.
// A malformed key and a wrong passphrase fail alike.
fendral::errors::Result<Key> ImportPrivateKey(const std::string& text, const std::string& passphrase);

// The private key with the certificate of an authorized_keys line attached,
// so that authentication offers the certificate.
fendral::errors::Result<Key> WithCertificate(const Key& private_key, std::string_view certificate_line);

}  // namespace cli::public_::compute::serialport
