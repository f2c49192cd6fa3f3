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

struct CancelCallback;

// The shared cancellation state of a context and everything derived from it.
class CancelState {
 public:
  explicit CancelState(std::shared_ptr<CancelState> parent) : parent_(std::move(parent)) {}
  // Runs the callbacks registered here, on this thread, after the state is set.
  void Cancel(fendral::errors::Error reason);
  bool Canceled() const;
  fendral::errors::Error Reason() const;
  // Waits until canceled or until the time point; true when canceled.
  bool WaitUntil(Clock::time_point until) const;

  const std::shared_ptr<CancelState>& parent() const { return parent_; }
  void Add(const std::shared_ptr<CancelCallback>& callback);
  void Remove(const std::shared_ptr<CancelCallback>& callback);

 private:
  std::shared_ptr<CancelState> parent_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::atomic<bool> canceled_{false};
  fendral::errors::Error reason_;
  std::vector<std::shared_ptr<CancelCallback>> callbacks_;
};

// The registration of Context::OnCancel: dropping it (or assigning a new one)
// removes the callback, and waits for it when it is running at that moment on
// the cancelling thread, so whatever the callback touches may be destroyed
// right after. Move-only.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::shared_ptr<CancelCallback> callback, std::vector<std::shared_ptr<CancelState>> states)
      : callback_(std::move(callback)), states_(std::move(states)) {}
  CancelRegistration(CancelRegistration&& other) noexcept = default;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration() { Reset(); }
  void Reset();

 private:
  std::shared_ptr<CancelCallback> callback_;
  std::vector<std::shared_ptr<CancelState>> states_;
};

using CancelFunc = std::function<void()>;

class Context {
 public:
  static Context Background() { return Context(); }

  Context WithOutgoingMetadata(std::string key, std::string value) const;
  // The key with this one value: every earlier value of the key is dropped.
  Context WithOutgoingMetadataSet(std::string key, std::string value) const;
  // Every value of the key dropped.
  Context WithoutOutgoingMetadata(const std::string& key) const;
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
  // Calls `fn` once when this context or one it derives from is canceled, on
  // the canceling thread; at once, on this thread, when it already is. A
  // deadline passing is no cancellation here (calls carry their deadline
  // themselves). A context that cannot be canceled never calls `fn`. The call
  // transport ties every call in flight to its context through this.
  [[nodiscard]] CancelRegistration OnCancel(std::function<void()> fn) const;

 private:
  std::vector<std::pair<std::string, std::string>> metadata_;
  std::map<std::string, std::shared_ptr<const void>> values_;
  std::optional<Clock::time_point> deadline_;
  std::shared_ptr<CancelState> cancel_;
};

const fendral::errors::Error& Canceled();
const fendral::errors::Error& DeadlineExceeded();

}  // namespace pkg::context
