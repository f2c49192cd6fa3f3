/*
 * Checks the exact text an operation wait writes by feeding a Progress made-up times and reading
 * back what a StringWriter collected, so no test has to sleep.
 */
#include "cli/pkg/opwait/progress.h"

#include <gtest/gtest.h>

namespace cli::opwait {
namespace {

using std::chrono::milliseconds;

TEST(ProgressTest, ElapsedTimes) {
  // Once minutes or hours appear, the smaller units stay even at zero, as in 1m0s and 1h0m0s.
  const std::vector<std::pair<milliseconds, std::string>> cases = {
      {milliseconds(0), "0s"},        {milliseconds(499), "0s"},       {milliseconds(500), "1s"},
      {milliseconds(45'000), "45s"},  {milliseconds(60'000), "1m0s"},  {milliseconds(65'000), "1m5s"},
      {milliseconds(3'600'000), "1h0m0s"}, {milliseconds(3'723'000), "1h2m3s"},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(FormatElapsed(d), text);
}

TEST(ProgressTest, NonInteractivePrintsAtMostEveryFiveSeconds) {
  pkg::ioutil2::StringWriter out;
  Time start{};
  start += std::chrono::hours(1000);
  auto p = NewProgress(false, start, out);
  // Ticks come every half second for 12 s, 24 in all, yet three of them print, with texts five
  // seconds apart.
  for (int ms = 500; ms <= 12'000; ms += 500) p->Tick(start + milliseconds(ms));
  p->Finish(start + milliseconds(12'000), true);
  EXPECT_EQ(out.str(), "...1s...6s...11s...done (12s)\n");
}

TEST(ProgressTest, InteractiveRedrawsOneLine) {
  pkg::ioutil2::StringWriter out;
  Time start{};
  auto p = NewProgress(true, start, out);
  p->Tick(start + milliseconds(500));
  p->Tick(start + milliseconds(1000));
  p->Finish(start + milliseconds(1000), true);
  // A redraw returns to the line start, blanks the old text and returns again: "| 1s" is four
  // characters, hence four blanks, and before the first draw there is nothing to blank.
  EXPECT_EQ(out.str(), "\r\r| 1s\r    \r/ 1s\r    \rdone (1s)\n");
}

TEST(ProgressTest, NothingPrintedMeansNothingAtTheEnd) {
  for (bool interactive : {true, false}) {
    pkg::ioutil2::StringWriter out;
    // Finish comes without a Tick before it, so even with done set there is no closing line.
    NewProgress(interactive, Time{}, out)->Finish(Time{} + milliseconds(300), true);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace cli::opwait
