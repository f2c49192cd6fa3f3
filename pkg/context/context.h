// The context of a run or a call: outgoing call metadata, an optional
// deadline, bounds on the time peers take to answer, cancellation, and a few
// named values (such as the logger). A Context is an immutable value; the
// With... functions return new ones.
//
//   auto ctx = Context::Background().WithOutgoingMetadata("x-client-trace-id", id);
//   auto [child, cancel] = ctx.WithTimeout(std::chrono::seconds(5));
//   Context call = ctx.WithAnswerBound(std::chrono::minutes(2));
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

struct AnswerBound;
class PersonWait;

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

  // A bound on the time the peers of a call take to answer: the context
  // ends `limit` from now as it would at a deadline, except that the time a
  // step spends waiting for a person (PersonWait) is not counted. A bound
  // inside another holds with it; a step that waits for a person uses up
  // neither.
  Context WithAnswerBound(Clock::duration limit) const;
  // When the innermost answer bound ends as things stand, or none.
  std::optional<Clock::time_point> AnswerBoundEnd() const;

  // The earliest of the deadline and the ends of the answer bounds.
  std::optional<Clock::time_point> Deadline() const;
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
  friend class PersonWait;

  std::vector<std::pair<std::string, std::string>> metadata_;
  std::map<std::string, std::shared_ptr<const void>> values_;
  std::optional<Clock::time_point> deadline_;
  // The innermost answer bound; it holds its outer ones.
  std::shared_ptr<AnswerBound> bound_;
  std::shared_ptr<CancelState> cancel_;
};

// A step that waits for a person (a sign-in in the browser, a prompt) inside
// a call whose peers have an answer bound, or for another call's work that
// may be such a wait (a token that call is getting): the step runs under
// context(), which has the deadline and cancellation of the call but none
// of its answer bounds, and when the step is done each bound ends later by
// the time it took. Not shared between threads.
//
//   PersonWait person(ctx);
//   auto token = SignIn(person.context());
class PersonWait {
 public:
  explicit PersonWait(const Context& ctx);
  ~PersonWait();
  PersonWait(const PersonWait&) = delete;
  PersonWait& operator=(const PersonWait&) = delete;

  const Context& context() const { return lifted_; }

 private:
  std::shared_ptr<AnswerBound> bound_;
  Clock::time_point started_;
  Context lifted_;
};

const fendral::errors::Error& Canceled();
const fendral::errors::Error& DeadlineExceeded();

}  // namespace pkg::context
