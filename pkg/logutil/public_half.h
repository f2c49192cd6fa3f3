// The texts of a private key's public half, read from the key's own bytes:
// what anyone may show of a key, and so what the hider leaves shown where a
// text shares it with the key.
//
//   for (const std::string& text : pkg::logutil::PublicHalfTexts(der)) ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pkg::logutil {

// For the bytes of a private key (a PEM body's DER: PKCS #8, PKCS #1 RSA,
// SEC 1 EC or DSA; or OpenSSH's own format), the encodings of its public
// key that texts carry: its SubjectPublicKeyInfo (the form certificates and
// "PUBLIC KEY" files hold), an RSA key's PKCS #1 public key, and its SSH
// wire form (what an authorized_keys line's base64 holds); and for an
// OpenSSH key, its head up to the end of its public keys, which every key
// of its kind shares but for the key itself. None for bytes that read as
// no key, or an encrypted one, whose public half its bytes do not tell.
std::vector<std::string> PublicHalfTexts(std::string_view key);

}  // namespace pkg::logutil
