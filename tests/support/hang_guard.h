// The one bound on how long a test waits for something that is to end (a
// run, a call, a child, a peer): far above what any such wait of the tests
// takes under the sanitizer build on a busy machine, so that reaching it
// means a hang, never a slow machine. What a piece of work costs is counted
// (the bytes read, the steps taken, the calls made), never timed; a wait that
// must end at a bound of its own says so by its error, or by a lower bound.
//
//   EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
//   ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "/Read") >= 2; }));
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace oru::testing {

inline constexpr std::chrono::seconds kHangGuard{120};
// The same, as the milliseconds of a timeout of poll(2).
inline constexpr int kHangGuardPollMs = static_cast<int>(std::chrono::milliseconds(kHangGuard).count());

// Asks `done` every `step` until it holds or kHangGuard has passed; its last
// answer.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace oru::testing
