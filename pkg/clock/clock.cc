/*
 * Provides the real and the fake clock over the same Schedule of timers. The real one fires them
 * from a single background thread that sleeps on the steady clock; the fake one fires them inside
 * the call that arms a timer or moves the time. In both, one mutex guards the schedule and is held
 * while timers fire. The clock classes themselves only pass their timer set to the internal After,
 * NewTicker and NewTimer functions.
 */
#include "pkg/clock/clock.h"

#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pkg/clock/schedule.h"

namespace pkg::clock {
namespace {

// With nanosecond ticks this is 9223372036 - 31536000 = 9191836036 seconds.
constexpr int64_t kLastSecond =
    std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count() - int64_t{365} * 24 * 3600;
constexpr int64_t kFirstSecond = -kLastSecond;

}  // namespace

Time FromUnix(int64_t seconds, int64_t nanos) {
  if (seconds > kLastSecond || seconds < kFirstSecond) {
    // The nanoseconds are dropped here: 10000000000 seconds, whatever the nanos, becomes
    // 9191836036 seconds exactly.
    return Time(std::chrono::seconds(std::clamp(seconds, kFirstSecond, kLastSecond)));
  }
  return Time(std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos)));
}

Duration AddSaturating(Duration a, Duration d) {
  Duration::rep sum;
  if (!__builtin_add_overflow(a.count(), d.count(), &sum)) return Duration(sum);
  // A sum overflows only when both operands have the same sign, so the sign of d alone tells which
  // end was passed.
  return d > Duration::zero() ? Duration::max() : Duration::min();
}

Time AddSaturating(Time t, Duration d) { return Time(AddSaturating(t.time_since_epoch(), d)); }

Time SystemNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return FromUnix(ts.tv_sec, ts.tv_nsec);
}

namespace internal {

namespace {

using Steady = std::chrono::steady_clock;

Duration SteadyNow() { return std::chrono::duration_cast<Duration>(Steady::now().time_since_epoch()); }

// The timers of the real clock: due times on the steady clock, fired by one
// thread that sleeps until the earliest of them. Made on first use and never
// destroyed, so timers work in tasks that outlive the program's statics.
class RealTimers : public Timers {
 public:
  static const std::shared_ptr<RealTimers>& Get() {
    // A function-local static is initialised once even when several threads arrive together, so
    // only one firing thread starts. The detached thread may keep a raw pointer because the
    // heap-held shared_ptr is never released.
    static const auto* const timers = [] {
      auto* made = new std::shared_ptr<RealTimers>(new RealTimers());
      std::thread([t = made->get()] { t->Run(); }).detach();
      return made;
    }();
    return *timers;
  }

  bool Arm(const std::shared_ptr<Slot>& slot, Duration after) override {
    std::lock_guard lock(mu_);
    const bool was = schedule_.Arm(slot, DueAfter(SteadyNow(), after));
    // The new timer may be due before the one Run is sleeping for, so Run must wake and work out
    // its wait again.
    wake_.notify_one();
    return was;
  }

  bool Disarm(const std::shared_ptr<Slot>& slot) override {
    std::lock_guard lock(mu_);
    // No wake-up is needed: at worst Run wakes at the old due time and goes back to waiting.
    return schedule_.Disarm(*slot);
  }

 private:
  RealTimers() = default;

  [[noreturn]] void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      // Due times are steady-clock readings and mean nothing as dates, so the due time is ignored
      // and receivers get the wall-clock time.
      schedule_.FireDue(SteadyNow(), [](Duration) { return SystemNow(); });
      if (auto next = schedule_.Next()) {
        // Waiting releases mu_, which lets Arm and Disarm in. An early or spurious wake-up is
        // harmless, as the loop checks the schedule afresh.
        wake_.wait_until(lock, Steady::time_point(std::chrono::duration_cast<Steady::duration>(*next)));
      } else {
        wake_.wait(lock);
      }
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  Schedule schedule_;
};

}  // namespace

// The fake clock's time and timers; shared by the clock and its timers.
class FakeTimers : public Timers {
 public:
  explicit FakeTimers(Time now) : now_(now) {}

  bool Arm(const std::shared_ptr<Slot>& slot, Duration after) override {
    std::lock_guard lock(mu_);
    const bool was = schedule_.Arm(slot, DueAfter(now_.time_since_epoch(), after));
    // No thread watches the fake clock, so a timer armed with no delay has to fire here.
    FireDue();
    return was;
  }

  bool Disarm(const std::shared_ptr<Slot>& slot) override {
    std::lock_guard lock(mu_);
    return schedule_.Disarm(*slot);
  }

  Time Now() const {
    std::lock_guard lock(mu_);
    return now_;
  }

  void Set(Time t) {
    std::lock_guard lock(mu_);
    now_ = t;
    FireDue();
  }

  void Advance(Duration d) {
    std::lock_guard lock(mu_);
    now_ += d;
    FireDue();
  }

 private:
  void FireDue() {
    // Fake due times count from the epoch, so each converts straight back to the time it was due.
    schedule_.FireDue(now_.time_since_epoch(), [](Duration due) { return Time(due); });
  }

  mutable std::mutex mu_;
  Time now_;
  Schedule schedule_;
};

}  // namespace internal

const RealClock& RealClock::Instance() {
  static const RealClock clock;
  return clock;
}

std::shared_ptr<Channel> RealClock::After(Duration d) const { return internal::After(internal::RealTimers::Get(), d); }

std::unique_ptr<Ticker> RealClock::NewTicker(Duration period) const {
  return internal::NewTicker(internal::RealTimers::Get(), period);
}

std::unique_ptr<Timer> RealClock::NewTimer(Duration d) const {
  return internal::NewTimer(internal::RealTimers::Get(), d);
}

Time RealClock::Now() const { return SystemNow(); }

void RealClock::Sleep(Duration d) const {
  if (d > Duration::zero()) std::this_thread::sleep_for(d);
}

FakeClock::FakeClock(Time now) : timers_(std::make_shared<internal::FakeTimers>(now)) {}

std::shared_ptr<Channel> FakeClock::After(Duration d) const { return internal::After(timers_, d); }

std::unique_ptr<Ticker> FakeClock::NewTicker(Duration period) const { return internal::NewTicker(timers_, period); }

std::unique_ptr<Timer> FakeClock::NewTimer(Duration d) const { return internal::NewTimer(timers_, d); }

Time FakeClock::Now() const { return timers_->Now(); }

void FakeClock::Sleep(Duration d) const {
  // A zero or negative sleep is ignored, so Sleep cannot move the fake clock backwards.
  if (d > Duration::zero()) timers_->Advance(d);
}

void FakeClock::Set(Time t) { timers_->Set(t); }

void FakeClock::Advance(Duration d) { timers_->Advance(d); }

}  // namespace pkg::clock
