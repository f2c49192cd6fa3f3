#include "pkg/logutil/hide.h"

#include <string>

#include <gtest/gtest.h>

namespace pkg::logutil {
namespace {

TEST(HideTest, EmptyStaysEmpty) {
  EXPECT_EQ(HideString(""), "");
  EXPECT_EQ(HideBytes(""), "");
  EXPECT_EQ(HideCRC32String(""), "");
  EXPECT_EQ(HideIAMToken(""), "");
  EXPECT_EQ(HideJWTCredential(""), "");
}

TEST(HideTest, FixedReplacement) {
  EXPECT_EQ(HideString("secret"), "*** hidden ***");
  EXPECT_EQ(HideBytes(std::string("\0\1", 2)), "*** hidden ***");
}

TEST(HideTest, Checksum) {
  EXPECT_EQ(CRC32String("abc"), "364B3FB7");
  // Leading zeros are kept: eight digits always.
  EXPECT_EQ(CRC32String("").size(), 8u);
  EXPECT_EQ(CRC32String(""), "00000000");
}

TEST(HideTest, CRC32StringCountsBytes) {
  EXPECT_EQ(HideCRC32String(std::string(31, 'x')), "*** hidden ***");
  std::string v32(32, 'x');
  EXPECT_EQ(HideCRC32String(v32), "*** Hidden. (CRC-32c: " + CRC32String(v32) + ") ***");
  // 16 two-byte characters are 32 bytes.
  std::string cyrillic;
  for (int i = 0; i < 16; ++i) cyrillic += "\xD0\xB6";
  EXPECT_EQ(HideCRC32String(cyrillic), "*** Hidden. (CRC-32c: " + CRC32String(cyrillic) + ") ***");
}

// Whether the checksum form changes a value, told from its length where it
// can be: it must agree with masking the value and comparing.
TEST(HideTest, CRC32StringChangesAgreesWithMasking) {
  const std::string v34(34, 'x');
  // A value of the form's own shape and length: only its checksum tells.
  const std::string own_form = HideCRC32String(v34);
  for (const std::string& v : {std::string(), std::string("*** hidden ***"), std::string("short"),
                               std::string(31, 'x'), std::string(32, 'x'), std::string(33, 'x'), v34, own_form,
                               std::string(3000000, 'w')}) {
    EXPECT_EQ(HideCRC32StringChanges(v), HideCRC32String(v) != v) << v.size();
  }
  EXPECT_FALSE(HideCRC32StringChanges(HideCRC32String("")));
  EXPECT_FALSE(HideCRC32StringChanges("*** hidden ***"));
}

TEST(HideTest, IAMCredential) {
  struct Case {
    std::string value;
    std::string want;  // empty: the checksum form of `value` with head `head`
    std::string head;
  };
  const Case cases[] = {
      {"t1.abc.secret", "", "t1.abc"},
      // The empty piece of a doubled dot is dropped: still three pieces.
      {"t1..abc.secret", "", "t1.abc"},
      {"t2.abc.secret", "*** hidden ***", ""},   // another kind
      {"t1.abc", "*** hidden ***", ""},          // two pieces
      {"t1.abc.def.ghi", "*** hidden ***", ""},  // four pieces
      {"secret", "*** hidden ***", ""},
  };
  for (const auto& c : cases) {
    std::string want = c.want.empty() ? c.head + ".**** (" + CRC32String(c.value) + ")" : c.want;
    EXPECT_EQ(HideIAMToken(c.value), want) << c.value;
  }
  EXPECT_EQ(HideRefreshToken("rt1.a.b"), "rt1.a.**** (" + CRC32String("rt1.a.b") + ")");
  EXPECT_EQ(HideIAMCookie("c1.a.b"), "c1.a.**** (" + CRC32String("c1.a.b") + ")");
  EXPECT_EQ(HideSessionToken("s1.a.b"), "s1.a.**** (" + CRC32String("s1.a.b") + ")");
  EXPECT_EQ(HideSessionToken("t1.a.b"), "*** hidden ***");
}

TEST(HideTest, JWTCredential) {
  EXPECT_EQ(HideJWTCredential("hdr.body.sig"), "hdr.body.**** (" + CRC32String("hdr.body.sig") + ")");
  // Empty pieces count here: a doubled dot makes four.
  EXPECT_EQ(HideJWTCredential("hdr..body.sig"), "*** hidden ***");
  EXPECT_EQ(HideJWTCredential("hdr.body"), "*** hidden ***");
}

TEST(HideTest, HeaderIsNotSensitive) {
  const std::pair<const char*, bool> cases[] = {
      {":authority", true},
      {"authorization", false},
      {"x-client-request-id", true},
      {"x-refresh-token", false},
      {"Authorization", true},  // the test is case-sensitive
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(HeaderIsNotSensitive(name), want) << name;
}

}  // namespace
}  // namespace pkg::logutil
