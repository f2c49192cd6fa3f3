// A real OpenSSH private key, made by ssh-keygen, whose bytes stand as the
// key field of a public key line: a private key given where a public one is
// wanted, whatever number of bytes stands before it in the field.
//
//   const std::string line = WrappedPrivateKeyLine(1);  // "ssh-ed25519 AAAA...", one byte before the key
#pragma once

#include <cstddef>
#include <string>

namespace oru::testing {

// "ssh-ed25519 " and the base64 of an Ed25519 key's wire form whose key
// field is `bytes_before` bytes and then a new OpenSSH private key's bytes
// (the base64 of its key file between the armour lines, decoded), with no
// line end. A failing ssh-keygen fails the test.
std::string WrappedPrivateKeyLine(size_t bytes_before);

}  // namespace oru::testing
