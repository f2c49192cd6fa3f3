// CRC-32C (Castagnoli) checksums: the processor's crc32 instruction where it
// has one (chosen once, at the first call), else eight bytes at a time from
// tables. Used to show a stable, non-reversible fingerprint of secrets in
// logs and to check cached files.
//
//   uint32_t sum = pkg::crypto::Crc32c("abc");  // 0x364B3FB7
#pragma once

#include <cstdint>
#include <string_view>

namespace pkg::crypto {

// The CRC-32C of data, continuing from a previous checksum `crc` (0 to start).
uint32_t Crc32c(std::string_view data, uint32_t crc = 0);

// The ways Crc32c may compute the checksum, each giving the same value; for
// the tests that hold them to the plain one.
namespace crc32c_internal {

// One byte at a time from one table.
uint32_t Bytewise(std::string_view data, uint32_t crc);
// Eight bytes at a time from eight tables.
uint32_t Sliced(std::string_view data, uint32_t crc);
// Whether this processor has the crc32 instruction (SSE4.2 on x86-64).
bool HasInstruction();
// With the crc32 instruction; only where HasInstruction().
uint32_t WithInstruction(std::string_view data, uint32_t crc);

}  // namespace crc32c_internal

}  // namespace pkg::crypto
