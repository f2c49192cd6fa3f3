/*
 * Checks duration parsing and formatting through tables of literal texts and nanosecond counts.
 * The rows crowd the edges of int64_t, where the negative range reaches one nanosecond further
 * than the positive one, and the points where fractions are cut.
 */
#include "pkg/timeutil/duration.h"

#include <gtest/gtest.h>

namespace pkg::timeutil {
namespace {

// Fractions are truncated per number before the sum, so "0.9ns1.9ns" gives 0 + 1 = 1 and not 2.
// The magnitude 2^63 is accepted with a minus sign and gives INT64_MIN.
TEST(DurationTest, Parse) {
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"300ms", 300000000},
      {"-1.5h", -5400000000000},
      {"2h45m", 9900000000000},
      {"1.5s", 1500000000},
      {".5s", 500000000},
      {"1us", 1000},
      {"1\u00b5s", 1000},  // micro sign
      {"1\u03bcs", 1000},  // Greek mu
      {"90m", 5400000000000},
      {"9223372036854775807ns", INT64_MAX},
      {"-9223372036854775808ns", INT64_MIN},
      // A fraction counts whole nanoseconds, truncated, however many digits
      // it has; the range is the truncated value's.
      {"0.99999999999999999s", 999999999},
      {"0.333333333333333333h", 1199999999999},
      {"0.3333333333333333333h", 1199999999999},
      {"0.1h", 360000000000},
      {"2.1h", 7560000000000},
      {"1.0000000000000000000000000000001s", 1000000000},
      {"0.9ns1.9ns", 1},
      {"9223372036.854775807999999999s", INT64_MAX},
      {"-9223372036.854775808s", INT64_MIN},
      {"2562047h47m16.854775807999s", INT64_MAX},
  };
  for (const auto& c : cases) {
    auto got = ParseDuration(c.text);
    // ASSERT ends the test here on a parse error, before *got is read.
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error()->Text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

// Out of range starts at 2^63 without a sign and at 2^63 + 1 with a minus. Spaces are not skipped,
// and a point needs a digit on one side.
TEST(DurationTest, ParseErrors) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "invalid duration \"\""},
      {"5", "invalid duration \"5\": a number without a unit (ns, us, ms, s, m or h)"},
      {"1d", "invalid duration \"1d\": \"d\" is not a unit (ns, us, ms, s, m or h)"},
      {"abc", "invalid duration \"abc\""},
      {".s", "invalid duration \".s\""},
      {"9223372036854775808ns", "invalid duration \"9223372036854775808ns\": value out of range"},
      {"9223372036.854775808s", "invalid duration \"9223372036.854775808s\": value out of range"},
      {"-9223372036.854775809s", "invalid duration \"-9223372036.854775809s\": value out of range"},
      {" 1s", "invalid duration \" 1s\""},
  };
  for (const auto& c : cases) {
    auto got = ParseDuration(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error()->Text(), c.want);
  }
}

// 120500000000 first gives up its nine fraction digits as ".5", then the remaining 120 seconds
// split into 2m and 0. INT64_MIN has no positive int64_t counterpart, so its row covers the
// unsigned negation.
TEST(DurationTest, Format) {
  struct Case {
    int64_t ns;
    const char* want;
  } cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {1500, "1.5\u00b5s"},
      {1500000, "1.5ms"},
      {2500000000, "2.5s"},
      {120500000000, "2m0.5s"},
      {5400000000000, "1h30m0s"},
      {-1500000000, "-1.5s"},
      {INT64_MIN, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ns), c.want) << c.ns;
}

}  // namespace
}  // namespace pkg::timeutil
