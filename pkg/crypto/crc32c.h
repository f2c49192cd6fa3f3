// CRC-32C (Castagnoli) checksums, table-driven. Used to show a stable,
// non-reversible fingerprint of secrets in logs and to check cached files.
//
//   uint32_t sum = pkg::crypto::Crc32c("abc");  // 0x364B3FB7
#pragma once

#include <cstdint>
#include <string_view>

namespace pkg::crypto {

// The CRC-32C of data, continuing from a previous checksum `crc` (0 to start).
uint32_t Crc32c(std::string_view data, uint32_t crc = 0);

}  // namespace pkg::crypto
