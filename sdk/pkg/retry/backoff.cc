#include "sdk/pkg/retry/backoff.h"

#include <cmath>
#include <mutex>
#include <random>

namespace sdk::retry {

namespace {
double RandomFraction() {
  static std::mutex mu;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(mu);
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}
}  // namespace

BackoffFunc BackoffExponentialWithJitter(std::chrono::nanoseconds base, std::chrono::nanoseconds cap) {
  return [base, cap](int64_t attempt) {
    double d = static_cast<double>(base.count()) * std::pow(3.0, static_cast<double>(attempt));
    if (d > static_cast<double>(cap.count())) d = static_cast<double>(cap.count());
    return std::chrono::nanoseconds(static_cast<int64_t>(d / 2 + RandomFraction() * d / 2));
  };
}

BackoffFunc DefaultExponentialJitterBackoff() {
  return BackoffExponentialWithJitter(std::chrono::milliseconds(50), std::chrono::seconds(60));
}

BackoffFunc DefaultBackoff() { return DefaultExponentialJitterBackoff(); }

}  // namespace sdk::retry
