/*
 * Checks the name rule, the comparison of keys and, for names known only at run time, that a bad
 * one ends the program.
 */
#include "api/pkg/insight/tag/key.h"

#include <string>

#include <gtest/gtest.h>

namespace api::insight::tag {
namespace {

// A fixed name is checked while compiling.
static_assert(NewMustKey("grpc.msg.sent").Name() == "grpc.msg.sent");

TEST(KeyTest, NameRule) {
  // "__" and "_." are refused only at the start.
  for (const char* name : {"a", "_", "_fake_key_internal", "span.kind", "a__b", "a_.b", "Z9_.x"}) {
    EXPECT_TRUE(IsValidTagKeyName(name)) << name;
  }
  // The last name is one non-ASCII letter in UTF-8; its bytes fall outside the ASCII ranges.
  for (const char* name : {"", "9a", ".a", "__a", "_.a", "a..b", "a.", "a-b", "a b", "\xc3\xa9"}) {
    EXPECT_FALSE(IsValidTagKeyName(name)) << name;
  }
}

TEST(KeyTest, KeysCompareByName) {
  const std::string a = "a.b";
  // The two names have separate storage, so equality must come from the text and not the address.
  EXPECT_EQ(NewMustKey(a), NewMustKey("a.b"));
  EXPECT_LT(NewMustKey("a"), NewMustKey("b"));
  EXPECT_EQ(NewMustKey(a).String(), "a.b");
}

TEST(KeyDeathTest, BadNameEndsTheProgramNamingIt) {
  EXPECT_DEATH(NewMustKey("9lives"), "invalid key name.*9lives");
  // All characters are valid, so length alone decides: 255 bytes pass, 256 do not.
  const std::string longest(kMaxKeyLength, 'a');
  EXPECT_EQ(NewMustKey(longest).Name().size(), kMaxKeyLength);
  const std::string too_long = longest + "a";
  EXPECT_DEATH(NewMustKey(too_long), "invalid key name");
}

}  // namespace
}  // namespace api::insight::tag
