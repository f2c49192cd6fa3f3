// The queue through which a timer or ticker hands out the times it fires
// at. It holds at most one time: a time sent while one waits is dropped, so
// a slow reader of a ticker misses ticks instead of piling them up.
//
//   auto timer = clock.NewTimer(std::chrono::seconds(5));
//   if (auto fired = timer->C()->ReceiveUntil(deadline)) { ... }
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace pkg::clock {

using Time = std::chrono::system_clock::time_point;

// Safe to use from any thread; any number of threads may wait on it, each
// time goes to one of them.
class Channel {
 public:
  // Puts the time in unless one already waits; false when it was dropped.
  bool Send(Time t);

  // Blocks until a time arrives and takes it.
  Time Receive();
  // Takes a time that arrives before the deadline (of the steady clock,
  // whatever clock fills the channel); nullopt when none did.
  std::optional<Time> ReceiveUntil(std::chrono::steady_clock::time_point deadline);
  // Takes the waiting time, if any, without blocking.
  std::optional<Time> TryReceive();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Time> value_;
};

}  // namespace pkg::clock
