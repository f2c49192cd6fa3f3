#include "api/pkg/log/time_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace api::log {
namespace {

// 2024-03-12T21:04:05.000120Z.
TimePoint Sample() {
  using namespace std::chrono;
  return TimePoint(duration_cast<TimePoint::duration>(seconds(1710277445) + microseconds(120)));
}

TEST(FormatTimeTest, LayoutDirectives) {
  struct Case {
    const char* layout;
    const char* want;
  } cases[] = {
      {"%H:%M:%S.%6f", "21:04:05.000120"},
      {"%Y-%m-%dT%H:%M:%S%6F%Z", "2024-03-12T21:04:05.00012Z"},
      {"%Y-%m-%dT%H-%M-%S.%3f", "2024-03-12T21-04-05.000"},
      {"%S%3F", "05"},      // zeros dropped, the point too
      {"%f", "000120000"},  // nine digits without a count
      {"%z 100%%", "+0000 100%"},
      {"%Y-%m-%d %H:%M:%S%9F %z %A", "2024-03-12 21:04:05.00012 +0000 UTC"},
      {"%q %9 %", "%q %9 %"},  // unknown directives stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(Sample(), c.layout, /*utc=*/true), c.want) << c.layout;
}

// In local time the offset and the abbreviation are the zone's own.
TEST(FormatTimeTest, TheLocalZone) {
  const char* tz = std::getenv("TZ");
  const std::string saved = tz ? tz : "";
  setenv("TZ", "CET-1", 1);
  tzset();
  const std::string got = FormatTime(Sample(), "%H:%M %z %A");
  if (tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(got, "22:04 +0100 CET");
}

TEST(FormatTimeTest, TimesBeforeTheEpoch) {
  using namespace std::chrono;
  TimePoint t(duration_cast<TimePoint::duration>(milliseconds(-1)));
  EXPECT_EQ(FormatTime(t, "%Y-%m-%d %H:%M:%S.%3f", true), "1969-12-31 23:59:59.999");
}

}  // namespace
}  // namespace api::log
