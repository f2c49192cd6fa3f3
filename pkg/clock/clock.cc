#include "pkg/clock/clock.h"

#include <thread>

namespace pkg::clock {

const RealClock& RealClock::Instance() {
  static const RealClock clock;
  return clock;
}

Time RealClock::Now() const { return std::chrono::system_clock::now(); }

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
