#include "cli/pkg/password/rules.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace cli::password {
namespace {

TEST(ValidatePasswordTest, StrengthRule) {
  struct Case {
    std::string password;
    bool want;
  } cases[] = {
      {"abcdefghijAB1", false},           // 13 characters of three groups
      {"abcdefghijklmn", false},          // one group only
      {"abcdefghijklA1", true},           // 12 lower, 1 upper, 1 digit
      {"abcdefghijkl\t1A", false},        // a tab is in no group
      {"abcdefghijkl1 ", true},           // the blank is special
      {"abcdefghijkl1\x7f", true},        // so is DEL
      {"abcdefghijklmnopqrstuv", false},  // long but one group
      {"abcdefghijkl1\xc3\xa9", false},   // non-ASCII
      {"ABCDEFGHIJKL1@", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidatePassword(c.password), c.want) << c.password;
}

void CheckGenerated(const std::string& password) {
  EXPECT_GE(password.size(), 14u) << password;
  EXPECT_LE(password.size(), 19u) << password;
  EXPECT_TRUE(ValidatePassword(password)) << password;
  for (unsigned char c : password) {
    EXPECT_TRUE(c > 32 && c < 127) << password;
    // Left out of the generating groups, and the last code points of ranges.
    EXPECT_EQ(std::string(" \"'[\\]zZ9/@`&\x7f").find(static_cast<char>(c)), std::string::npos) << password;
  }
}

TEST(GeneratePasswordTest, CharacterClassesAndLength) {
  std::set<size_t> lengths;
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string password = GeneratePassword();
    CheckGenerated(password);
    lengths.insert(password.size());
    seen.insert(password.begin(), password.end());
  }
  EXPECT_EQ(lengths.size(), 6u);
  for (char c : std::string("ayAY08!#%(.:?^_{~")) EXPECT_TRUE(seen.count(c)) << c;
}

TEST(GeneratePasswordTest, ForcesMissingGroupsAtTheEnd) {
  // A source that always draws 0 picks the shortest length and the lower-case
  // group until only the positions for the missing groups are left.
  EXPECT_EQ(GeneratePasswordWith([] { return uint64_t{0}; }), "aaaaaaaaaaaaA0");
}

TEST(GeneratePasswordTest, RejectsDrawsThatWouldBias) {
  // 2^64 - 1 lies above the largest multiple of 6, so it is drawn again and
  // the next draw, 1, gives the length 15.
  std::vector<uint64_t> draws = {~uint64_t{0}, 1};
  size_t next = 0;
  std::string password = GeneratePasswordWith([&] { return next < draws.size() ? draws[next++] : 0; });
  EXPECT_EQ(password, "aaaaaaaaaaaaaA0");
}

}  // namespace
}  // namespace cli::password
