// The current time behind an interface, so that code which stamps or waits
// can run on the system clock in production and on a settable clock in tests.
//
//   const pkg::clock::Clock& clock = pkg::clock::RealClock::Instance();
//   auto started = clock.Now();  ...  auto took = clock.Since(started);
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace pkg::clock {

// Wall-clock time; Time{} (the Unix epoch) serves as the "zero time".
using Time = std::chrono::system_clock::time_point;
using Duration = std::chrono::system_clock::duration;

// A time given as seconds and nanoseconds since the Unix epoch (a file's
// stamp, the system clock's reading) within the years Time holds, less one
// year at either end (1678 to 2261): a time beyond them, such as a file
// stamped 2300-01-01 or a clock set past 2262, becomes the nearest of them,
// so that a day or a month added to it or taken from it still fits.
Time FromUnix(int64_t seconds, int64_t nanos);

// The system clock's current reading, as FromUnix keeps it. Needs no
// object, so a task may call it while the process exits.
Time SystemNow();

// Implementations are safe to use from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current time.
  virtual Time Now() const = 0;
  // The time elapsed since t.
  virtual Duration Since(Time t) const { return Now() - t; }
  // Blocks the calling thread for d.
  virtual void Sleep(Duration d) const = 0;
};

// The operating system's clock (SystemNow).
class RealClock final : public Clock {
 public:
  // The process-wide instance; it has no state.
  static const RealClock& Instance();

  Time Now() const override;
  void Sleep(Duration d) const override;
};

// A clock that stands still until told otherwise; Sleep advances it at once
// instead of blocking.
class FakeClock : public Clock {
 public:
  explicit FakeClock(Time now = Time{}) : now_(now) {}

  Time Now() const override;
  void Sleep(Duration d) const override;

  void Set(Time t);
  void Advance(Duration d);

 private:
  mutable std::mutex mu_;
  mutable Time now_;
};

}  // namespace pkg::clock
