#include "pkg/logutil/public_half.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pkg/ssh/keys.h"
#include "tests/support/test_keys.h"

namespace pkg::logutil {
namespace {

using oru::testing::NewTestKey;
using oru::testing::PrivateKeyDer;

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return !text.empty() && std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A key's bytes, in each form a PEM holds them, tell its public key's
// encodings as OpenSSL and the SSH wire form write them; OpenSSH's own
// format tells its head up to the end of its public key, and that key's
// other encodings. Bytes that read as no key tell nothing.
TEST(PublicHalfTest, APrivateKeysBytesTellItsPublicKeysEncodings) {
  for (const char* type : {"RSA", "EC", "ED25519"}) {
    SCOPED_TRACE(type);
    const ssh::EvpKey key = NewTestKey(type);
    ASSERT_TRUE(key);
    auto blob = ssh::PublicKeyBlob(*key);
    ASSERT_TRUE(blob.ok());
    for (bool own_form : {false, true}) {
      if (std::string_view(type) == "ED25519" && own_form) continue;  // it has PKCS #8 alone
      SCOPED_TRACE(own_form ? "the form of its kind" : "PKCS #8");
      const std::vector<std::string> texts = PublicHalfTexts(PrivateKeyDer(*key, own_form));
      EXPECT_TRUE(Holds(texts, oru::testing::PublicKeyInfoDer(*key)));
      EXPECT_TRUE(Holds(texts, *blob));
      if (std::string_view(type) == "RSA") EXPECT_TRUE(Holds(texts, oru::testing::RSAPublicKeyDer(*key)));
    }
  }
  const ssh::EvpKey key = NewTestKey("ED25519");
  const std::string openssh = oru::testing::OpenSSHKeyBytes(*key);
  const std::vector<std::string> texts = PublicHalfTexts(openssh);
  ASSERT_FALSE(texts.empty());
  const std::string blob = *ssh::PublicKeyBlob(*key);
  EXPECT_EQ(texts[0], openssh.substr(0, openssh.find(blob) + blob.size()));
  EXPECT_TRUE(Holds(texts, oru::testing::PublicKeyInfoDer(*key)));
  // An encrypted key's bytes, a cut key's.
  EXPECT_TRUE(PublicHalfTexts(std::string("\x30\x82\x01\x00\x30\x4e\x06\x09", 8)).empty());
  EXPECT_TRUE(PublicHalfTexts(PrivateKeyDer(*key, false).substr(0, 20)).empty());
  EXPECT_TRUE(PublicHalfTexts(openssh.substr(0, 40)).empty());
}

}  // namespace
}  // namespace pkg::logutil
