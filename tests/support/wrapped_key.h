// A real OpenSSH private key, made by ssh-keygen, whose bytes stand in base64
// where a public key is wanted: as the key field of a public key line, or as
// a word of its own, whatever number of bytes stands before them.
//
//   const std::string line = WrappedPrivateKeyLine(1);  // "ssh-ed25519 AAAA...", one byte before the key
//   const std::string word = PrivateKeyBase64(1);       // "AG9w...", a zero byte before the key
#pragma once

#include <cstddef>
#include <string>

namespace oru::testing {

// "ssh-ed25519 " and the base64 of an Ed25519 key's wire form whose key
// field is `bytes_before` bytes and then a new OpenSSH private key's bytes
// (the base64 of its key file between the armour lines, decoded), with no
// line end. A failing ssh-keygen fails the test.
std::string WrappedPrivateKeyLine(size_t bytes_before);

// The base64 of `bytes_before` zero bytes and then a new OpenSSH private
// key's bytes, as WrappedPrivateKeyLine makes them.
std::string PrivateKeyBase64(size_t bytes_before);

}  // namespace oru::testing
