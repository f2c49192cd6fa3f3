// Tick sources of the load-test wait: a queue of tick times that a wait
// takes from until one of its contexts ends, fed by a task at a fixed
// interval in a real run and by the test itself in tests.
//
//   auto ticker = NewSystemTicker(std::chrono::seconds(1));
//   while (auto t = ticker->Next({&ctx})) Poll(*t);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pkg/context/context.h"

namespace cli::public_::loadtesting::internal {

using Time = std::chrono::system_clock::time_point;

class Ticker {
 public:
  virtual ~Ticker() = default;
  // The time of the next tick, or nothing when one of `ctxs` ended first.
  // Called by one task at a time.
  virtual std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) = 0;
};

// Makes a ticker of the given interval; destroying the ticker stops it.
using TickerFactory = std::function<std::unique_ptr<Ticker>(std::chrono::nanoseconds interval)>;

// Ticks pushed by whoever feeds it; safe to push from any task. With a
// capacity, a tick that finds the queue full is dropped, as a slow reader of
// a real ticker misses ticks.
class TickQueue : public Ticker {
 public:
  explicit TickQueue(size_t capacity = 0) : capacity_(capacity) {}
  void Push(Time t);
  std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) override;

 private:
  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Time> ticks_;
};

// A tick of the system clock every `interval`, the first one interval after
// the start.
std::unique_ptr<Ticker> NewSystemTicker(std::chrono::nanoseconds interval);

}  // namespace cli::public_::loadtesting::internal
