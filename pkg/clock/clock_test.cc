#include "pkg/clock/clock.h"

#include <ctime>
#include <limits>

#include <gtest/gtest.h>

namespace pkg::clock {
namespace {

// The UTC date of a time, as YYYY-MM-DD.
std::string DateOf(Time t) {
  std::time_t secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

TEST(FromUnixTest, TimesBeyondTheRangeBecomeItsEnds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* name;
    int64_t seconds;
    int64_t nanos;
    std::string date;
  } cases[] = {
      {"the epoch", 0, 0, "1970-01-01"},
      {"within the range, the nanoseconds kept", 9183110400, 999999999, "2261-01-01"},
      {"a file stamped 2300-01-01", 10413792000, 5, "2261-04-11"},
      {"the largest stamp", kMax, 999999999, "2261-04-11"},
      {"a stamp of 1640", -10413792000, 0, "1678-09-21"},
      {"the smallest stamp", kMin, 0, "1678-09-21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Time t = FromUnix(c.seconds, c.nanos);
    EXPECT_EQ(DateOf(t), c.date);
    // What the tool reckons with a reading still fits: a month either way.
    const auto month = std::chrono::hours(24 * 31);
    EXPECT_LT(t, t + month);
    EXPECT_GT(t, t - month);
  }
  EXPECT_EQ(FromUnix(9183110400, 999999999).time_since_epoch(),
            std::chrono::seconds(9183110400) + std::chrono::nanoseconds(999999999));
  EXPECT_EQ(FromUnix(10413792000, 5), FromUnix(kMax, 0));
}

TEST(FromUnixTest, SystemNowIsTheSystemClock) {
  const auto before = std::chrono::system_clock::now();
  const Time now = SystemNow();
  EXPECT_LE(before, now);
  EXPECT_LE(now, std::chrono::system_clock::now());
  EXPECT_LE(before, RealClock::Instance().Now());
}

}  // namespace
}  // namespace pkg::clock
