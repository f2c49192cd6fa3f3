// SHA-256 digests through OpenSSL.
//
//   std::string digest = pkg::crypto::Sha256("abc");  // 32 raw bytes
#pragma once

#include <string>
#include <string_view>

namespace pkg::crypto {

// The 32-byte digest of data.
std::string Sha256(std::string_view data);

}  // namespace pkg::crypto
