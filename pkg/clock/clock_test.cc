/*
 * Checks the fake and the real clock and the time arithmetic beneath them. With the fake clock a
 * test moves time by hand through Advance, Sleep and Set, then looks into a timer's channel
 * without waiting, so the expected stamps are exact. Where a second thread or the real clock is
 * involved, a receive waits up to a steady-clock deadline instead, so a lost wake-up fails the
 * test rather than hanging it. Other tests pin what happens to sums and Unix stamps that lie
 * beyond the range of Time.
 */
#include "pkg/clock/clock.h"

#include <thread>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"

namespace pkg::clock {
namespace {

using std::chrono::seconds;
using Steady = std::chrono::steady_clock;

// Seconds since the epoch of Time. A FakeClock made without an argument starts at At(0), so in
// those tests the value is also the total time advanced.
Time At(int s) { return Time(seconds(s)); }

TEST(FakeClockTest, TimerFiresWhenTheTimeIsAdvancedPastIt) {
  FakeClock clock;
  auto timer = clock.NewTimer(seconds(5));
  clock.Advance(seconds(4));
  EXPECT_EQ(timer->C()->TryReceive(), std::nullopt);
  // Sleep moves the fake clock itself, from 4 to 7. The timer was due at 5, and 5 is the stamp it
  // sends, not the 7 at which it was noticed.
  clock.Sleep(seconds(3));
  EXPECT_EQ(timer->C()->TryReceive(), At(5));  // the time it was due
  EXPECT_EQ(timer->C()->TryReceive(), std::nullopt);
  EXPECT_FALSE(timer->Stop()) << "a fired timer is no longer pending";

  // The clock stands at 7, so this arms for 9 and the next Reset replaces that with 10. Nothing
  // may arrive at 9, which shows that the earlier arming is gone.
  EXPECT_FALSE(timer->Reset(seconds(2)));
  EXPECT_TRUE(timer->Reset(seconds(3))) << "re-armed";
  clock.Set(At(9));
  EXPECT_EQ(timer->C()->TryReceive(), std::nullopt);
  clock.Set(At(10));
  EXPECT_EQ(timer->C()->TryReceive(), At(10));

  EXPECT_FALSE(timer->Reset(seconds(1)));
  EXPECT_TRUE(timer->Stop());
  clock.Advance(seconds(5));
  EXPECT_EQ(timer->C()->TryReceive(), std::nullopt);
}

TEST(FakeClockTest, AfterAndZeroTimersAndDroppedTimers) {
  FakeClock clock(At(100));
  auto after = clock.After(seconds(2));
  // The timer is a temporary that dies at the end of this statement, so the stamp must already be
  // in the channel when NewTimer returns.
  EXPECT_EQ(clock.NewTimer(seconds(0))->C()->TryReceive(), At(100)) << "fires at once";
  EXPECT_EQ(clock.After(seconds(-1))->TryReceive(), At(100));

  auto dropped = clock.NewTimer(seconds(1));
  // auto copies the shared pointer, so the channel outlives the timer that is destroyed next.
  auto channel = dropped->C();
  dropped.reset();
  clock.Advance(seconds(2));
  EXPECT_EQ(channel->TryReceive(), std::nullopt) << "destroying a timer stops it";
  EXPECT_EQ(after->TryReceive(), At(102));

  // The clock stands at 102 seconds, so the plain sum would overflow. A wrapped due time would lie
  // in the past and fire at once.
  auto never = clock.NewTimer(Duration::max());
  clock.Advance(seconds(1));
  EXPECT_EQ(never->C()->TryReceive(), std::nullopt) << "a due time past the last one is the last one";
}

TEST(FakeClockTest, TickerTicksEveryPeriodAndDropsWhatFindsTheChannelFull) {
  FakeClock clock;
  auto ticker = clock.NewTicker(seconds(2));
  clock.Advance(seconds(1));
  EXPECT_EQ(ticker->C()->TryReceive(), std::nullopt);
  clock.Advance(seconds(1));
  EXPECT_EQ(ticker->C()->TryReceive(), At(2));
  clock.Advance(seconds(7));  // ticks at 4, 6 and 8: the first waits, the others are dropped
  EXPECT_EQ(ticker->C()->TryReceive(), At(4));
  // Moves from 9 to 10. The tick comes at 10 because ticks stay on multiples of the period counted
  // from the due time, not from the late advance to 9.
  clock.Advance(seconds(1));
  EXPECT_EQ(ticker->C()->TryReceive(), At(10));
  ticker->Stop();
  clock.Advance(seconds(10));
  EXPECT_EQ(ticker->C()->TryReceive(), std::nullopt);

  // A long advance over a short period costs one step, not one per period.
  auto fast = clock.NewTicker(std::chrono::nanoseconds(1));
  clock.Advance(std::chrono::hours(24 * 365));
  EXPECT_TRUE(fast->C()->TryReceive().has_value());
}

TEST(FakeClockTest, ReceiverOnAnotherThreadWakesWhenTheClockIsAdvanced) {
  FakeClock clock;
  auto timer = clock.NewTimer(seconds(30));
  std::optional<Time> got;
  // Either thread may go first: a stamp sent before the reader waits stays in the channel. The
  // test reads got only after join.
  std::thread reader([&] { got = timer->C()->ReceiveUntil(Steady::now() + oru::testing::kHangGuard); });
  clock.Advance(seconds(30));
  reader.join();
  EXPECT_EQ(got, At(30));
  EXPECT_EQ(timer->C()->ReceiveUntil(Steady::now() + std::chrono::milliseconds(1)), std::nullopt);
}

TEST(RealClockTest, TimersFireOnTheSystemClock) {
  const Clock& clock = RealClock::Instance();
  // Read before the timers are made, so the stamp must be at least the full 20 milliseconds later.
  const Time started = clock.Now();
  auto timer = clock.NewTimer(std::chrono::milliseconds(20));
  auto later = clock.NewTimer(std::chrono::hours(1));
  auto fired = timer->C()->ReceiveUntil(Steady::now() + oru::testing::kHangGuard);
  ASSERT_TRUE(fired.has_value());
  EXPECT_GE(*fired - started, std::chrono::milliseconds(20));
  EXPECT_FALSE(timer->Stop());
  EXPECT_TRUE(later->Stop());

  EXPECT_TRUE(clock.After(Duration::zero())->ReceiveUntil(Steady::now() + oru::testing::kHangGuard).has_value());
  auto ticker = clock.NewTicker(std::chrono::milliseconds(5));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ticker->C()->ReceiveUntil(Steady::now() + oru::testing::kHangGuard).has_value());
  }
}

// EXPECT_DEATH runs the statement in a child process and looks for the word in what it prints to
// stderr.
TEST(ClockDeathTest, TickerNeedsAPositivePeriod) { EXPECT_DEATH(FakeClock().NewTicker(Duration::zero()), "period"); }

TEST(AddSaturatingTest, ASumBeyondTheRangeIsItsEnd) {
  const Time now = At(1700000000);
  EXPECT_EQ(AddSaturating(now, seconds(5)), At(1700000005));
  EXPECT_EQ(AddSaturating(now, -seconds(5)), At(1699999995));
  EXPECT_EQ(AddSaturating(now, Duration::max()), Time::max());
  EXPECT_EQ(AddSaturating(Time::min() + seconds(1), -seconds(2)), Time::min());
  // The largest and the smallest count add up to -1, which fits, so nothing is clamped.
  EXPECT_EQ(AddSaturating(Time::max(), Duration::min()), Time(Duration(-1)));
}

// The UTC date of a time, as YYYY-MM-DD.
std::string DateOf(Time t) {
  // floor rounds down before the epoch too: one nanosecond before 1970 becomes second -1 and so
  // 1969-12-31, where a cast would round to 0.
  std::time_t secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// A 64-bit count of nanoseconds reaches from 1677 to 2262. The ends expected here lie about a year
// inside that, which leaves room for the month added and taken away below.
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
  // The dates above show whole days only, so this compares the exact count, nanoseconds included.
  EXPECT_EQ(FromUnix(9183110400, 999999999).time_since_epoch(),
            std::chrono::seconds(9183110400) + std::chrono::nanoseconds(999999999));
  // Past the end the nanoseconds are dropped as well, so two different stamps become the same
  // time.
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
