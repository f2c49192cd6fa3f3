// The current time and waiting behind an interface, so that code which
// stamps or waits can run on the system clock in production and on a
// settable clock in tests.
//
//   const pkg::clock::Clock& clock = pkg::clock::RealClock::Instance();
//   auto started = clock.Now();  ...  auto took = clock.Since(started);
//   auto timer = clock.NewTimer(std::chrono::seconds(5));
//   timer->C()->Receive();  // five seconds later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "pkg/clock/channel.h"

namespace pkg::clock {

// Wall-clock time; Time{} (the Unix epoch) serves as the "zero time".
using Duration = std::chrono::system_clock::duration;

// Sends the time to C once when it fires. Destroying a timer stops it.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual const std::shared_ptr<Channel>& C() const = 0;
  // Restarts it to fire after d; true when it was still pending.
  virtual bool Reset(Duration d) = 0;
  // Keeps it from firing; true when it was still pending (false once fired).
  virtual bool Stop() = 0;
};

// Sends the time to C at every period until stopped or destroyed; a tick
// that finds C full is dropped.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual const std::shared_ptr<Channel>& C() const = 0;
  virtual void Stop() = 0;
};

// A time given as seconds and nanoseconds since the Unix epoch (a file's
// stamp, the system clock's reading) within the years Time holds, less one
// year at either end (1678 to 2261): a time beyond them, such as a file
// stamped 2300-01-01 or a clock set past 2262, becomes the nearest of them,
// so that a day or a month added to it or taken from it still fits.
Time FromUnix(int64_t seconds, int64_t nanos);

// a + d, or the latest (the earliest) time there is when the sum would not
// fit: a deadline set too far for the clock to hold never comes.
Duration AddSaturating(Duration a, Duration d);
Time AddSaturating(Time t, Duration d);

// The system clock's current reading, as FromUnix keeps it. Needs no
// object, so a task may call it while the process exits.
Time SystemNow();

// Implementations are safe to use from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // A channel that receives the time once, after d (at once when d is not
  // positive).
  virtual std::shared_ptr<Channel> After(Duration d) const = 0;
  // A ticker of the given period, which must be positive.
  virtual std::unique_ptr<Ticker> NewTicker(Duration period) const = 0;
  // A timer that fires after d (at once when d is not positive).
  virtual std::unique_ptr<Timer> NewTimer(Duration d) const = 0;
  // The current time.
  virtual Time Now() const = 0;
  // The time elapsed since t.
  virtual Duration Since(Time t) const { return Now() - t; }
  // Blocks the calling thread for d.
  virtual void Sleep(Duration d) const = 0;
};

namespace internal {
class FakeTimers;
}  // namespace internal

// The operating system's clock. Its timers and tickers share one thread,
// started with the first of them and left running until the process ends.
class RealClock : public Clock {
 public:
  // The process-wide instance; it has no state.
  static const RealClock& Instance();

  std::shared_ptr<Channel> After(Duration d) const override;
  std::unique_ptr<Ticker> NewTicker(Duration period) const override;
  std::unique_ptr<Timer> NewTimer(Duration d) const override;
  Time Now() const override;
  void Sleep(Duration d) const override;
};

// A clock that stands still until told otherwise; Sleep advances it at once
// instead of blocking. Moving it forward fires, in order of their due times
// and on the calling thread, the timers and tickers that fall due; each sends
// the fake time it was due at (a ticker that missed several periods, the
// first of them).
class FakeClock : public Clock {
 public:
  explicit FakeClock(Time now = Time{});

  std::shared_ptr<Channel> After(Duration d) const override;
  std::unique_ptr<Ticker> NewTicker(Duration period) const override;
  std::unique_ptr<Timer> NewTimer(Duration d) const override;
  Time Now() const override;
  void Sleep(Duration d) const override;

  void Set(Time t);
  void Advance(Duration d);

 private:
  // Shared with the clock's timers, which may outlive it.
  std::shared_ptr<internal::FakeTimers> timers_;
};

}  // namespace pkg::clock
