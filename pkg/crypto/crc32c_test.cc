#include "pkg/crypto/crc32c.h"

#include <string>

#include <gtest/gtest.h>

namespace pkg::crypto {
namespace {

TEST(Crc32cTest, KnownValues) {
  EXPECT_EQ(Crc32c(""), 0u);
  EXPECT_EQ(Crc32c("abc"), 0x364B3FB7u);
  EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);  // the standard check value
  EXPECT_EQ(crc32c_internal::Bytewise("123456789", 0), 0xE3069283u);
}

TEST(Crc32cTest, ContinuesAcrossChunks) {
  EXPECT_EQ(Crc32c("6789", Crc32c("12345")), Crc32c("123456789"));
}

// The wide forms against the plain one: every length around a word and a
// half, longer runs, each from every start within a word (so loads are
// unaligned) and continuing from a nonzero checksum.
TEST(Crc32cTest, WideFormsMatchBytewise) {
  std::string buffer(4200, '\0');
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>((i * 131 + 7) ^ (i >> 5));
  const bool instruction = crc32c_internal::HasInstruction();
  for (size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 64, 1000, 4099}) {
    for (size_t start = 0; start < 8; ++start) {
      const std::string_view data(buffer.data() + start, length);
      for (uint32_t from : {0u, 0xE3069283u, 0xFFFFFFFFu}) {
        const uint32_t want = crc32c_internal::Bytewise(data, from);
        EXPECT_EQ(crc32c_internal::Sliced(data, from), want) << length << " from " << start;
        if (instruction) EXPECT_EQ(crc32c_internal::WithInstruction(data, from), want) << length << " from " << start;
        EXPECT_EQ(Crc32c(data, from), want) << length << " from " << start;
      }
    }
  }
}

}  // namespace
}  // namespace pkg::crypto
