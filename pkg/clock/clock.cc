#include "pkg/clock/clock.h"

#include <time.h>

#include <algorithm>
#include <thread>

namespace pkg::clock {
namespace {

constexpr int64_t kLastSecond =
    std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count() - int64_t{365} * 24 * 3600;
constexpr int64_t kFirstSecond = -kLastSecond;

}  // namespace

Time FromUnix(int64_t seconds, int64_t nanos) {
  if (seconds > kLastSecond || seconds < kFirstSecond) {
    return Time(std::chrono::seconds(std::clamp(seconds, kFirstSecond, kLastSecond)));
  }
  return Time(std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos)));
}

Time SystemNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return FromUnix(ts.tv_sec, ts.tv_nsec);
}

const RealClock& RealClock::Instance() {
  static const RealClock clock;
  return clock;
}

Time RealClock::Now() const { return SystemNow(); }

void RealClock::Sleep(Duration d) const {
  if (d > Duration::zero()) std::this_thread::sleep_for(d);
}

Time FakeClock::Now() const {
  std::lock_guard lock(mu_);
  return now_;
}

void FakeClock::Sleep(Duration d) const {
  std::lock_guard lock(mu_);
  if (d > Duration::zero()) now_ += d;
}

void FakeClock::Set(Time t) {
  std::lock_guard lock(mu_);
  now_ = t;
}

void FakeClock::Advance(Duration d) {
  std::lock_guard lock(mu_);
  now_ += d;
}

}  // namespace pkg::clock
