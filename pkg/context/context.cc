#include "pkg/context/context.h"

#include <thread>

namespace pkg::context {

const fendral::errors::Error& Canceled() {
  static const auto* err = new fendral::errors::Error(fendral::errors::Plain("context canceled"));
  return *err;
}

const fendral::errors::Error& DeadlineExceeded() {
  static const auto* err = new fendral::errors::Error(fendral::errors::Plain("context deadline exceeded"));
  return *err;
}

void CancelState::Cancel(fendral::errors::Error reason) {
  std::lock_guard lock(mu_);
  if (canceled_) return;
  reason_ = std::move(reason);
  canceled_ = true;
  cv_.notify_all();
}

bool CancelState::Canceled() const { return canceled_ || (parent_ && parent_->Canceled()); }

fendral::errors::Error CancelState::Reason() const {
  if (canceled_) {
    std::lock_guard lock(mu_);
    return reason_;
  }
  return parent_ ? parent_->Reason() : nullptr;
}

bool CancelState::WaitUntil(Clock::time_point until) const {
  // Parents are polled in short steps; a run has at most a few levels.
  while (true) {
    if (Canceled()) return true;
    auto now = Clock::now();
    if (now >= until) return false;
    auto step = std::min<Clock::duration>(until - now, std::chrono::milliseconds(parent_ ? 20 : 1000000));
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, step, [&] { return canceled_.load(); });
  }
}

Context Context::WithOutgoingMetadata(std::string key, std::string value) const {
  Context c = *this;
  c.metadata_.emplace_back(std::move(key), std::move(value));
  return c;
}

Context Context::WithOutgoingMetadataSet(std::string key, std::string value) const {
  Context c = *this;
  std::erase_if(c.metadata_, [&](const auto& entry) { return entry.first == key; });
  c.metadata_.emplace_back(std::move(key), std::move(value));
  return c;
}

Context Context::WithValue(const std::string& key, std::shared_ptr<const void> value) const {
  Context c = *this;
  c.values_[key] = std::move(value);
  return c;
}

std::pair<Context, CancelFunc> Context::WithCancel() const {
  Context c = *this;
  auto state = std::make_shared<CancelState>(cancel_);
  c.cancel_ = state;
  return {c, [state] { state->Cancel(Canceled()); }};
}

std::pair<Context, CancelFunc> Context::WithDeadline(Clock::time_point deadline) const {
  auto [c, cancel] = WithCancel();
  if (!c.deadline_ || deadline < *c.deadline_) c.deadline_ = deadline;
  return {c, cancel};
}

std::pair<Context, CancelFunc> Context::WithTimeout(Clock::duration timeout) const {
  return WithDeadline(Clock::now() + timeout);
}

bool Context::Done() const {
  return (cancel_ && cancel_->Canceled()) || (deadline_ && Clock::now() >= *deadline_);
}

fendral::errors::Error Context::Err() const {
  if (cancel_ && cancel_->Canceled()) return cancel_->Reason();
  if (deadline_ && Clock::now() >= *deadline_) return DeadlineExceeded();
  return nullptr;
}

bool Context::Sleep(Clock::duration d) const {
  auto until = Clock::now() + d;
  if (deadline_ && *deadline_ < until) {
    if (cancel_) cancel_->WaitUntil(*deadline_);
    else std::this_thread::sleep_until(*deadline_);
    return false;
  }
  if (cancel_) return !cancel_->WaitUntil(until);
  std::this_thread::sleep_until(until);
  return true;
}

}  // namespace pkg::context
