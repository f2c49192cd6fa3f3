#include "pkg/crypto/crc32c.h"

#include <gtest/gtest.h>

namespace pkg::crypto {
namespace {

TEST(Crc32cTest, KnownValues) {
  EXPECT_EQ(Crc32c(""), 0u);
  EXPECT_EQ(Crc32c("abc"), 0x364B3FB7u);
  EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);  // the standard check value
}

TEST(Crc32cTest, ContinuesAcrossChunks) {
  EXPECT_EQ(Crc32c("6789", Crc32c("12345")), Crc32c("123456789"));
}

}  // namespace
}  // namespace pkg::crypto
