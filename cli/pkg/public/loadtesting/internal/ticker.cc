#include "cli/pkg/public/loadtesting/internal/ticker.h"

#include <algorithm>
#include <thread>

namespace cli::public_::loadtesting::internal {

void TickQueue::Push(Time t) {
  {
    std::lock_guard lock(mu_);
    if (capacity_ != 0 && ticks_.size() >= capacity_) return;
    ticks_.push_back(t);
  }
  cv_.notify_all();
}

std::optional<Time> TickQueue::Next(const std::vector<const pkg::context::Context*>& ctxs) {
  // Registered before the lock is taken: a context that has ended already
  // runs its callback at once, on this task.
  std::vector<pkg::context::CancelRegistration> wakes;
  std::optional<pkg::context::Clock::time_point> deadline;
  for (const auto* ctx : ctxs) {
    wakes.push_back(ctx->OnCancel([this] {
      { std::lock_guard lock(mu_); }
      cv_.notify_all();
    }));
    if (auto d = ctx->Deadline(); d && (!deadline || *d < *deadline)) deadline = d;
  }
  auto ended = [&] { return std::any_of(ctxs.begin(), ctxs.end(), [](const auto* c) { return c->Done(); }); };
  std::unique_lock lock(mu_);
  auto ready = [&] { return !ticks_.empty() || ended(); };
  if (deadline) {
    cv_.wait_until(lock, *deadline, ready);
  } else {
    cv_.wait(lock, ready);
  }
  // An ended context wins over a tick that is waiting, so a wait that was
  // told to stop does not poll once more.
  if (ended()) return std::nullopt;
  if (ticks_.empty()) return std::nullopt;
  Time t = ticks_.front();
  ticks_.pop_front();
  return t;
}

namespace {

class SystemTicker : public Ticker {
 public:
  explicit SystemTicker(std::chrono::nanoseconds interval) : queue_(1) {
    thread_ = std::thread([this, interval] {
      auto due = std::chrono::steady_clock::now() + interval;
      std::unique_lock lock(mu_);
      while (!cv_.wait_until(lock, due, [this] { return stopped_; })) {
        queue_.Push(std::chrono::system_clock::now());
        due += interval;
        auto now = std::chrono::steady_clock::now();
        if (due <= now) due = now + interval;
      }
    });
  }
  ~SystemTicker() override {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) override { return queue_.Next(ctxs); }

 private:
  TickQueue queue_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Ticker> NewSystemTicker(std::chrono::nanoseconds interval) {
  return std::make_unique<SystemTicker>(interval);
}

}  // namespace cli::public_::loadtesting::internal
