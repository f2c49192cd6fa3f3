/*
 * Checks sealing by a round trip and by a changed key or byte, key derivation against files in a
 * temporary directory, and SHA-256 by the first and last bytes of a known digest.
 */
#include "pkg/crypto/aes.h"

#include <fstream>

#include <gtest/gtest.h>

#include "pkg/crypto/sha256.h"
#include "pkg/fs/fs.h"
#include "tests/support/run_oru.h"

namespace pkg::crypto {
namespace {

using fendral::errors::TextOf;

const std::string kKey(32, 'k');

TEST(AesTest, SealsWithFreshNonceAndOpensOnlyUnderTheSameKey) {
  auto a = AesEncrypt("t1.secret-token", kKey);
  auto b = AesEncrypt("t1.secret-token", kKey);
  ASSERT_TRUE(a.ok() && b.ok());
  // Nonce, text and tag: 43 bytes.
  EXPECT_EQ(a->size(), 12 + 15 + 16u);
  EXPECT_NE(a.value(), b.value());
  EXPECT_EQ(AesDecrypt(a.value(), kKey).value(), "t1.secret-token");

  auto wrong = AesDecrypt(a.value(), std::string(32, 'x'));
  EXPECT_FALSE(wrong.ok());
  std::string damaged = a.value();
  // Byte 20 lies in the ciphertext, which spans bytes 12 to 26; one flipped bit must make the tag
  // check fail.
  damaged[20] ^= 1;
  EXPECT_FALSE(AesDecrypt(damaged, kKey).ok());
}

TEST(AesTest, RefusesShortInputAndBadKeys) {
  // Twelve bytes are a nonce with nothing after it, the longest input that gets this message.
  EXPECT_EQ(TextOf(AesDecrypt(std::string(12, 'n'), kKey).error()), "cipher text length is too small");
  EXPECT_FALSE(AesEncrypt("x", "short").ok());
  EXPECT_FALSE(AesDecrypt(std::string(40, 'n'), "short").ok());
}

TEST(AesTest, KeyIsDigestOfTrimmedMachineID) {
  auto dir = oru::testing::MakeTempDir();
  std::ofstream(dir + "/machine-id") << "\n  0123abcd \n\n";
  // The missing path comes first to show that a failed read moves on to the next.
  auto key = AesKey256FromMachineIDAt({dir + "/missing", dir + "/machine-id"});
  ASSERT_TRUE(key.ok()) << TextOf(key.error());
  EXPECT_EQ(key.value(), Sha256("0123abcd"));
  EXPECT_EQ(key->size(), 32u);

  auto none = AesKey256FromMachineIDAt({dir + "/missing"});
  ASSERT_FALSE(none.ok());
  EXPECT_NE(TextOf(none.error()).find("missing"), std::string::npos);
}

TEST(Sha256Test, KnownDigest) {
  std::string d = Sha256("abc");
  ASSERT_EQ(d.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(d[0]), 0xba);
  EXPECT_EQ(static_cast<unsigned char>(d[31]), 0xad);
}

}  // namespace
}  // namespace pkg::crypto
