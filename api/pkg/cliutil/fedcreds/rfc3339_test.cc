#include "api/pkg/cliutil/fedcreds/rfc3339.h"

#include <limits>

#include <gtest/gtest.h>

namespace api::cliutil::fedcreds {
namespace {

using pkg::clock::Time;

Time At(int64_t seconds, int64_t nanos = 0) {
  return Time(std::chrono::duration_cast<pkg::clock::Duration>(std::chrono::seconds(seconds) +
                                                               std::chrono::nanoseconds(nanos)));
}

// The years RFC 3339 writes are wider than the clock's: a time beyond it
// either way is kept at its nearest end (that of pkg::clock::FromUnix, a
// year inside what nanoseconds of 64 bits hold), and one inside it exactly,
// down to the nanosecond. The text is read as a Timestamp field reads it:
// "t" and "z" in lower case too, and an instant outside the years 1 to 9999
// refused whatever the year written.
TEST(Rfc3339Test, TimesBeyondTheClockBecomeItsEnds) {
  const Time earliest = pkg::clock::FromUnix(std::numeric_limits<int64_t>::min(), 0);
  const Time latest = pkg::clock::FromUnix(std::numeric_limits<int64_t>::max(), 0);
  ASSERT_EQ(earliest, At(-9191836036));  // 1678-09-21T00:12:44Z
  ASSERT_EQ(latest, At(9191836036));     // 2261-04-11T23:47:16Z
  struct Case {
    const char* text;
    Time want;
  };
  const Case cases[] = {
      {"0000-12-31T23:59:59-00:01", earliest},  // 0001-01-01T00:00:59Z
      {"0001-01-01T00:00:00Z", earliest},
      {"1600-01-01T00:00:00Z", earliest},
      {"1677-09-21T00:12:43Z", earliest},  // before the first nanosecond of 64 bits
      {"1678-09-21T00:12:43.5Z", earliest},
      {"1678-09-21T00:12:44.5Z", At(-9191836036, 500000000)},
      {"2261-04-11T23:47:16.999999999Z", At(9191836036, 999999999)},
      {"2261-04-11T23:47:17Z", latest},
      {"2262-04-11T23:47:17Z", latest},  // past the last nanosecond of 64 bits
      {"9999-12-31T00:00:00Z", latest},
      {"9999-12-31T23:59:59.999999999+23:59", latest},
      {"2000-02-29T00:00:00Z", At(951782400)},
      {"2000-02-29t00:00:00z", At(951782400)},
      {"2024-02-29T12:00:00+02:00", At(1709200800)},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(*t, c.want) << c.text;
  }
  EXPECT_EQ(FormatRFC3339UTC(*ParseRFC3339("9999-12-31T00:00:00Z")), "2261-04-11T23:47:16Z");
  for (const char* bad : {"2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "2024-04-31T00:00:00Z",
                          "2024-13-01T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:00:00+24:00",
                          "0000-12-31T23:59:59Z", "0000-01-01T00:00:00+23:59", "9999-12-31T23:59:59.5-00:01"}) {
    EXPECT_FALSE(ParseRFC3339(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace api::cliutil::fedcreds
