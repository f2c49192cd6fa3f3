// Pauses between retries: exponential growth by a factor of 3 from a base,
// capped, with the upper half of each interval drawn at random.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace sdk::retry {

// Attempt number (0 before the first retry) to the pause.
using BackoffFunc = std::function<std::chrono::nanoseconds(int64_t attempt)>;

BackoffFunc BackoffExponentialWithJitter(std::chrono::nanoseconds base, std::chrono::nanoseconds cap);
// 50 ms base, 60 s cap.
BackoffFunc DefaultExponentialJitterBackoff();
BackoffFunc DefaultBackoff();

}  // namespace sdk::retry
