/*
 * Passes times through a single optional slot guarded by a mutex, with a condition variable to
 * wake blocked receivers.
 */
#include "pkg/clock/channel.h"

namespace pkg::clock {

bool Channel::Send(Time t) {
  {
    std::lock_guard lock(mu_);
    if (value_) return false;
    value_ = t;
  }
  cv_.notify_one();
  return true;
}

Time Channel::Receive() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return value_.has_value(); });
  // The exchange empties the slot under the lock, so the next Send is accepted.
  return *std::exchange(value_, std::nullopt);
}

std::optional<Time> Channel::ReceiveUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_until(lock, deadline, [this] { return value_.has_value(); })) return std::nullopt;
  return std::exchange(value_, std::nullopt);
}

std::optional<Time> Channel::TryReceive() {
  std::lock_guard lock(mu_);
  return std::exchange(value_, std::nullopt);
}

}  // namespace pkg::clock
