// De-duplication of concurrent work: a keyed Group (one run per key in flight)
// and an unkeyed Call (one run in flight). Callers that arrive while a run is
// in flight wait for it and share its result; nothing is cached afterwards.
//
//   singleflight::Group<std::string, Result<Conn>> dial;
//   auto conn = dial.Do(address, [&] { return Dial(address); });
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace sdk::singleflight {

namespace internal {
// One run in flight: its result, published once.
template <class V>
class Flight {
 public:
  void Finish(V value) {
    std::lock_guard lock(mu_);
    value_.emplace(std::move(value));
    cv_.notify_all();
  }
  V Wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return value_.has_value(); });
    return *value_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<V> value_;
};
}  // namespace internal

// Thread-safe; the function always runs without the group's lock.
template <class K, class V>
class Group {
 public:
  // Runs fn, or waits for the run of the key in flight and takes its result.
  // `waiting`, when set, is called on this thread just before such a wait.
  V Do(const K& key, const std::function<V()>& fn, const std::function<void()>& waiting = nullptr) {
    std::unique_lock lock(mu_);
    if (auto it = m_.find(key); it != m_.end()) {
      auto flight = it->second;
      lock.unlock();
      if (waiting) waiting();
      return flight->Wait();
    }
    auto flight = std::make_shared<internal::Flight<V>>();
    m_.emplace(key, flight);
    lock.unlock();
    V result = fn();
    flight->Finish(result);
    lock.lock();
    m_.erase(key);
    return result;
  }

  // Starts fn in a task of its own unless a run for the key is in flight.
  void DoAsync(const K& key, std::function<V()> fn) {
    std::unique_lock lock(mu_);
    if (m_.count(key)) return;
    auto flight = std::make_shared<internal::Flight<V>>();
    m_.emplace(key, flight);
    lock.unlock();
    std::thread([this, key, flight, fn = std::move(fn)] {
      flight->Finish(fn());
      std::lock_guard l(mu_);
      m_.erase(key);
    }).detach();
  }

 private:
  std::mutex mu_;
  std::map<K, std::shared_ptr<internal::Flight<V>>> m_;
};

// One unkeyed run at a time; a later Do after a run finished runs again.
template <class V>
class Call {
 public:
  V Do(const std::function<V()>& fn) {
    std::unique_lock lock(mu_);
    if (state_) {
      auto flight = state_;
      lock.unlock();
      return flight->Wait();
    }
    auto flight = std::make_shared<internal::Flight<V>>();
    state_ = flight;
    lock.unlock();
    V result = fn();
    lock.lock();
    flight->Finish(result);
    state_.reset();
    return result;
  }

 private:
  std::mutex mu_;
  std::shared_ptr<internal::Flight<V>> state_;
};

}  // namespace sdk::singleflight
