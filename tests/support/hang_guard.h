// The one bound on how long a test waits for something that is to end (a
// run, a call, a child, a peer): far above what any such wait of the tests
// takes under the sanitizer build on a busy machine, so that reaching it
// means a hang, never a slow machine. What a piece of work costs is counted
// (the bytes read, the steps taken, the calls made), never timed; a wait that
// must end at a bound of its own says so by its error, or by a lower bound.
//
//   EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
#pragma once

#include <chrono>

namespace oru::testing {

inline constexpr std::chrono::seconds kHangGuard{120};

}  // namespace oru::testing
