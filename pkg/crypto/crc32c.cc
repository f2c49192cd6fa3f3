#include "pkg/crypto/crc32c.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace pkg::crypto {
namespace {

// The reflected Castagnoli polynomial.
constexpr uint32_t kCastagnoli = 0x82F63B78;

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// tables[0] advances the checksum over one byte; tables[k] over a byte
// followed by k zero bytes, so that eight bytes are taken in one step.
constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kCastagnoli : crc >> 1;
    tables[0][i] = crc;
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = tables[k - 1][i];
      tables[k][i] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

// Eight bytes as a number whose lowest byte is the first.
uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The checksum register (not inverted) after the bytes.
uint32_t BytewiseStep(uint32_t crc, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = kTables[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t InstructionStep(uint32_t crc, const unsigned char* p, size_t n) {
  // Bytes up to an eight-byte boundary, then eight at a time, then the rest.
  while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    crc = _mm_crc32_u8(crc, *p++);
    --n;
  }
  uint64_t wide = crc;
  for (; n >= 8; n -= 8, p += 8) wide = _mm_crc32_u64(wide, Load64(p));
  crc = static_cast<uint32_t>(wide);
  for (; n > 0; --n) crc = _mm_crc32_u8(crc, *p++);
  return crc;
}
#endif

using Step = uint32_t (*)(std::string_view, uint32_t);

}  // namespace

namespace crc32c_internal {

uint32_t Bytewise(std::string_view data, uint32_t crc) {
  return ~BytewiseStep(~crc, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

uint32_t Sliced(std::string_view data, uint32_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  crc = ~crc;
  for (; n >= 8; n -= 8, p += 8) {
    const uint64_t v = Load64(p) ^ crc;
    crc = kTables[7][v & 0xFF] ^ kTables[6][(v >> 8) & 0xFF] ^ kTables[5][(v >> 16) & 0xFF] ^
          kTables[4][(v >> 24) & 0xFF] ^ kTables[3][(v >> 32) & 0xFF] ^ kTables[2][(v >> 40) & 0xFF] ^
          kTables[1][(v >> 48) & 0xFF] ^ kTables[0][v >> 56];
  }
  return ~BytewiseStep(crc, p, n);
}

bool HasInstruction() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // in case this runs before the static constructors
  return __builtin_cpu_supports("sse4.2");
#else
  return false;
#endif
}

uint32_t WithInstruction(std::string_view data, uint32_t crc) {
#if defined(__x86_64__)
  return ~InstructionStep(~crc, reinterpret_cast<const unsigned char*>(data.data()), data.size());
#else
  return Sliced(data, crc);
#endif
}

}  // namespace crc32c_internal

uint32_t Crc32c(std::string_view data, uint32_t crc) {
  static const Step step = crc32c_internal::HasInstruction() ? crc32c_internal::WithInstruction
                                                              : crc32c_internal::Sliced;
  return step(data, crc);
}

}  // namespace pkg::crypto
