/*
 * Pins the accepted forms, the refused forms and the exact error texts of the integer and float
 * parsers, and the output of FormatFloat. Each test runs a table of cases through one function and
 * names the failing input, so a new case is mostly a new row.
 */
#include "pkg/strutil/numbers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace pkg::strutil {
namespace {

// -2147483648 at 32 bits has a magnitude equal to the signed cutoff, which only the negative side
// may reach.
TEST(StrconvTest, ParseIntBaseZero) {
  struct Case {
    const char* text;
    int bits;
    int64_t want;
  } cases[] = {
      {"0x10", 64, 16}, {"0o17", 64, 15}, {"017", 64, 15},   {"0b101", 64, 5},  {"-0X1f", 64, -31},
      {"1_000", 64, 1000}, {"0x_ff", 64, 255}, {"+7", 64, 7}, {"0", 64, 0},      {"-2147483648", 32, INT32_MIN},
  };
  for (const auto& c : cases) {
    auto got = ParseInt(c.text, 0, c.bits);
    // An assertion that ends the test, since the next line reads the value and a failed result has
    // none.
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error()->Text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

// The range rows fail at different steps: 9223372036854775808 is 2^63, which fits the unsigned
// parse and fails the signed cutoff, while 4294967297 is 2^32 + 1 and already exceeds the unsigned
// 32-bit maximum.
TEST(StrconvTest, ParseIntErrors) {
  struct Case {
    const char* text;
    int base;
    int bits;
    const char* want;
  } cases[] = {
      {"abc", 0, 64, "cannot parse \"abc\" as an integer: invalid syntax"},
      {"", 10, 64, "cannot parse \"\" as an integer: invalid syntax"},
      {" 5", 10, 64, "cannot parse \" 5\" as an integer: invalid syntax"},
      {"0x10", 10, 64, "cannot parse \"0x10\" as an integer: invalid syntax"},
      {"1__0", 0, 64, "cannot parse \"1__0\" as an integer: invalid syntax"},
      {"_1", 0, 64, "cannot parse \"_1\" as an integer: invalid syntax"},
      {"1_", 0, 64, "cannot parse \"1_\" as an integer: invalid syntax"},
      {"9223372036854775808", 10, 64, "cannot parse \"9223372036854775808\" as an integer: value out of range"},
      {"-9223372036854775809", 10, 64, "cannot parse \"-9223372036854775809\" as an integer: value out of range"},
      {"4294967297", 0, 32, "cannot parse \"4294967297\" as an integer: value out of range"},
      {"99999999999999999999", 0, 64, "cannot parse \"99999999999999999999\" as an integer: value out of range"},
  };
  for (const auto& c : cases) {
    auto got = ParseInt(c.text, c.base, c.bits);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error()->Text(), c.want);
  }
}

// The hexadecimal rows scale by powers of two: 0X1.8P1 is 1.5 * 2 = 3, and -0x10p-4 is -16 / 16 =
// -1.
TEST(StrconvTest, ParseFloatGrammar) {
  struct Case {
    const char* text;
    double want;
  } accepted[] = {
      {"1.5", 1.5},  {"-2", -2},     {"+.5", 0.5},  {"5.", 5},        {"1e3", 1000},     {"1E-2", 0.01},
      {"0x1p4", 16}, {"0X1.8P1", 3}, {"0x.8p1", 1}, {"-0x10p-4", -1}, {"Inf", INFINITY}, {"-infinity", -INFINITY},
  };
  for (const auto& c : accepted) {
    auto got = ParseFloat(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error()->Text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  // Kept out of the table because NaN equals nothing, itself included, so EXPECT_EQ would fail.
  EXPECT_TRUE(std::isnan(*ParseFloat("NaN")));
  const char* refused[] = {// hexadecimal without its binary exponent, or with a decimal one
                           "0x10", "0x1.8", "0x1e3", "0x1p", "0xp1", "0x",
                           // no digits, a bare exponent, a second sign, blanks, words the grammar lacks
                           ".", "e5", "1e", "1e+", "+-1", " 1", "1 ", "infinite", "nan(1)", ""};
  for (const char* text : refused) {
    auto got = ParseFloat(text);
    ASSERT_FALSE(got.ok()) << text << " gave " << *got;
    // Plain concatenation matches the quoted text only while no refused input holds a character
    // that Quote escapes.
    EXPECT_EQ(got.error()->Text(), std::string("cannot parse \"") + text + "\" as a number: invalid syntax");
  }
  // Well formed, so it passes the grammar and fails only once strtod returns infinity.
  EXPECT_EQ(ParseFloat("1e400").error()->Text(), "cannot parse \"1e400\" as a number: value out of range");
}

TEST(StrconvTest, FormatFloatShortest) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {0.5, "0.5"},        {1e6, "1e+06"},   {100000, "100000"}, {123456789, "1.23456789e+08"},
      {0.0001, "0.0001"},  {1.5e-5, "1.5e-05"}, {-2.25, "-2.25"}, {0, "0"},
      {INFINITY, "+Inf"},  {1e100, "1e+100"}, {0.1, "0.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace pkg::strutil
