// The context of a run or a call: outgoing call metadata, an optional
// deadline, cancellation, and a few named values (such as the logger).
// A Context is an immutable value; the With... functions return new ones.
//
//   auto ctx = Context::Background().WithOutgoingMetadata("x-client-trace-id", id);
//   auto [child, cancel] = ctx.WithTimeout(std::chrono::seconds(5));
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::context {

using Clock = std::chrono::steady_clock;

// The shared cancellation state of a context and everything derived from it.
class CancelState {
 public:
  explicit CancelState(std::shared_ptr<CancelState> parent) : parent_(std::move(parent)) {}
  void Cancel(fendral::errors::Error reason);
  bool Canceled() const;
  fendral::errors::Error Reason() const;
  // Waits until canceled or until the time point; true when canceled.
  bool WaitUntil(Clock::time_point until) const;

 private:
  std::shared_ptr<CancelState> parent_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::atomic<bool> canceled_{false};
  fendral::errors::Error reason_;
};

using CancelFunc = std::function<void()>;

class Context {
 public:
  static Context Background() { return Context(); }

  Context WithOutgoingMetadata(std::string key, std::string value) const;
  // The key with this one value: every earlier value of the key is dropped.
  Context WithOutgoingMetadataSet(std::string key, std::string value) const;
  const std::vector<std::pair<std::string, std::string>>& OutgoingMetadata() const { return metadata_; }

  Context WithValue(const std::string& key, std::shared_ptr<const void> value) const;
  template <class T>
  std::shared_ptr<const T> Value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::static_pointer_cast<const T>(it->second);
  }

  std::pair<Context, CancelFunc> WithCancel() const;
  std::pair<Context, CancelFunc> WithDeadline(Clock::time_point deadline) const;
  std::pair<Context, CancelFunc> WithTimeout(Clock::duration timeout) const;

  std::optional<Clock::time_point> Deadline() const { return deadline_; }
  // Canceled, or past the deadline.
  bool Done() const;
  // Null while not done; "context canceled" or "context deadline exceeded".
  fendral::errors::Error Err() const;
  // Sleeps for d unless the context ends first; false when it ended.
  bool Sleep(Clock::duration d) const;

 private:
  std::vector<std::pair<std::string, std::string>> metadata_;
  std::map<std::string, std::shared_ptr<const void>> values_;
  std::optional<Clock::time_point> deadline_;
  std::shared_ptr<CancelState> cancel_;
};

const fendral::errors::Error& Canceled();
const fendral::errors::Error& DeadlineExceeded();

}  // namespace pkg::context
