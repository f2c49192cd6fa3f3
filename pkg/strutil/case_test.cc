#include "pkg/strutil/case.h"

#include <gtest/gtest.h>

namespace pkg::strutil {
namespace {

TEST(CaseTest, OnlyAsciiLettersChange) {
  struct Case {
    std::string in, lower, upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Mixed-Case_09", "mixed-case_09", "MIXED-CASE_09"},
      {"@[`{", "@[`{", "@[`{"},  // the bytes just outside both letter ranges
      {"\xc3\x84pfel", "\xc3\x84pfel", "\xc3\x84PFEL"},  // the bytes of UTF-8 kept as they are
      {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToLower(c.in), c.lower) << c.in;
    EXPECT_EQ(ToUpper(c.in), c.upper) << c.in;
  }
}

}  // namespace
}  // namespace pkg::strutil
