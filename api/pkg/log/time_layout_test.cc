#include "api/pkg/log/time_layout.h"

#include <gtest/gtest.h>

namespace api::log {
namespace {

// 2024-03-12T21:04:05.000120Z, a Tuesday.
TimePoint Sample() {
  using namespace std::chrono;
  return TimePoint(duration_cast<TimePoint::duration>(seconds(1710277445) + microseconds(120)));
}

TEST(FormatTimeTest, LayoutElements) {
  struct Case {
    const char* layout;
    const char* want;
  } cases[] = {
      {"15:04:05.000000", "21:04:05.000120"},
      {"2006-01-02T15:04:05.999999Z0700", "2024-03-12T21:04:05.00012Z"},
      {"2006-01-02T15-04-05.000", "2024-03-12T21-04-05.000"},
      {"05.999", "05"},  // zeros dropped, the point too
      {"Mon Jan _2 3:4:5 PM 06", "Tue Mar 12 9:4:5 PM 24"},
      {"Monday, January 2, 002", "Tuesday, March 12, 072"},
      {"-07:00 Z07:00 -0700", "+00:00 Z +0000"},
      {"1/2 literal", "3/12 literal"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(Sample(), c.layout, /*utc=*/true), c.want) << c.layout;
}

TEST(FormatTimeTest, TimesBeforeTheEpoch) {
  using namespace std::chrono;
  TimePoint t(duration_cast<TimePoint::duration>(milliseconds(-1)));
  EXPECT_EQ(FormatTime(t, "2006-01-02 15:04:05.000", true), "1969-12-31 23:59:59.999");
}

}  // namespace
}  // namespace api::log
