/*
 * Contexts are copied values, while what must change after the copy sits behind shared pointers: a
 * chain of cancel states and a chain of answer bounds, each linked from inner to outer. Cancel
 * marks one state and runs its callbacks; contexts derived from it find out by walking up their
 * own chain. Deadlines and bounds raise no signal and are compared with the clock when asked.
 */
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

// One answer bound of a call: its end moves later by the time a person was
// waited for; `outer` is the bound of the call it runs in, if any.
struct AnswerBound {
  std::shared_ptr<AnswerBound> outer;
  // Clock ticks since the epoch, atomic because a PersonWait may add to it while other threads
  // read End().
  std::atomic<Clock::rep> until;

  AnswerBound(std::shared_ptr<AnswerBound> o, Clock::time_point end)
      : outer(std::move(o)), until(end.time_since_epoch().count()) {}
  Clock::time_point End() const { return Clock::time_point(Clock::duration(until.load())); }
};

namespace {

// The whole chain is walked because an inner bound may end after its outer one: an end at 600 s
// inside one at 120 s gives 120 s. With a null bound the deadline comes back as given.
std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> deadline, const AnswerBound* bound) {
  for (; bound != nullptr; bound = bound->outer.get()) {
    const auto end = bound->End();
    if (!deadline || end < *deadline) deadline = end;
  }
  return deadline;
}

}  // namespace

// One OnCancel callback, registered on a context's state and its ancestors';
// whichever is canceled first runs it, once.
struct CancelCallback {
  enum class Stage { kWaiting, kRunning, kDone, kRemoved };
  std::function<void()> fn;
  std::mutex mu;
  std::condition_variable cv;
  Stage stage = Stage::kWaiting;

  void Run() {
    {
      std::lock_guard lock(mu);
      // A callback can sit on several states, so a second Run is normal; it returns without
      // waiting for the first to finish.
      if (stage != Stage::kWaiting) return;
      stage = Stage::kRunning;
    }
    fn();
    std::lock_guard lock(mu);
    stage = Stage::kDone;
    cv.notify_all();
  }
};

void CancelState::Cancel(fendral::errors::Error reason) {
  std::vector<std::shared_ptr<CancelCallback>> callbacks;
  {
    std::lock_guard lock(mu_);
    if (canceled_) return;
    reason_ = std::move(reason);
    canceled_ = true;
    cv_.notify_all();
    // Taken out under the lock but run after it, since a callback that used this state would
    // otherwise block on mu_.
    callbacks.swap(callbacks_);
  }
  for (const auto& c : callbacks) c->Run();
}

void CancelState::Add(const std::shared_ptr<CancelCallback>& callback) {
  std::lock_guard lock(mu_);
  callbacks_.push_back(callback);
}

void CancelState::Remove(const std::shared_ptr<CancelCallback>& callback) {
  std::lock_guard lock(mu_);
  std::erase(callbacks_, callback);
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    Reset();
    callback_ = std::move(other.callback_);
    states_ = std::move(other.states_);
  }
  return *this;
}

// Leaving the states first keeps later cancellations from picking the callback up. One that
// already took its list may still hold it: a running callback is waited for, and kRemoved makes a
// Run yet to come return at once. Must not be called from inside the callback, which would wait
// for itself.
void CancelRegistration::Reset() {
  if (!callback_) return;
  for (const auto& state : states_) state->Remove(callback_);
  std::unique_lock lock(callback_->mu);
  callback_->cv.wait(lock, [&] { return callback_->stage != CancelCallback::Stage::kRunning; });
  callback_->stage = CancelCallback::Stage::kRemoved;
  lock.unlock();
  callback_.reset();
  states_.clear();
}

bool CancelState::Canceled() const { return canceled_ || (parent_ && parent_->Canceled()); }

// The nearest canceled state answers, even when an ancestor was canceled earlier; null when none
// is canceled.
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
    // Cancel notifies only its own state's cv_, so with a parent the wait is cut into steps of at
    // most 20 ms: 50 ms becomes about 20, 20 and 10.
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

Context Context::WithoutOutgoingMetadata(const std::string& key) const {
  Context c = *this;
  std::erase_if(c.metadata_, [&](const auto& entry) { return entry.first == key; });
  return c;
}

Context Context::WithValue(const std::string& key, std::shared_ptr<const void> value) const {
  Context c = *this;
  c.values_[key] = std::move(value);
  return c;
}

std::pair<Context, CancelFunc> Context::WithCancel() const {
  Context c = *this;
  // The new state points up to the old one, so canceling it leaves the parent untouched. The
  // returned function shares ownership and may outlive the context.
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

Context Context::WithAnswerBound(Clock::duration limit) const {
  Context c = *this;
  c.bound_ = std::make_shared<AnswerBound>(bound_, Clock::now() + limit);
  return c;
}

std::optional<Clock::time_point> Context::AnswerBoundEnd() const {
  if (!bound_) return std::nullopt;
  return bound_->End();
}

std::optional<Clock::time_point> Context::Deadline() const { return Earliest(deadline_, bound_.get()); }

bool Context::Done() const {
  if (cancel_ && cancel_->Canceled()) return true;
  const auto deadline = Deadline();
  return deadline && Clock::now() >= *deadline;
}

fendral::errors::Error Context::Err() const {
  // Cancellation is tested before the clock, so a context both canceled and past its deadline
  // reports the cancel reason.
  if (cancel_ && cancel_->Canceled()) return cancel_->Reason();
  const auto deadline = Deadline();
  if (deadline && Clock::now() >= *deadline) return DeadlineExceeded();
  return nullptr;
}

CancelRegistration Context::OnCancel(std::function<void()> fn) const {
  if (!cancel_) return {};
  auto callback = std::make_shared<CancelCallback>();
  callback->fn = std::move(fn);
  std::vector<std::shared_ptr<CancelState>> states;
  // Registration comes before the check below; in the other order a cancellation falling between
  // them would be missed.
  for (auto state = cancel_; state; state = state->parent()) {
    state->Add(callback);
    states.push_back(state);
  }
  // A cancellation between two registrations, or before the first, is seen
  // here; the callback still runs only once.
  if (cancel_->Canceled()) callback->Run();
  return CancelRegistration(std::move(callback), std::move(states));
}

bool Context::Sleep(Clock::duration d) const {
  auto until = Clock::now() + d;
  // With 400 ms asked for and 100 ms left, this waits about 100 ms at most and returns false,
  // whether cancellation or the deadline came first.
  if (const auto deadline = Deadline(); deadline && *deadline < until) {
    if (cancel_) cancel_->WaitUntil(*deadline);
    else std::this_thread::sleep_until(*deadline);
    return false;
  }
  if (cancel_) return !cancel_->WaitUntil(until);
  std::this_thread::sleep_until(until);
  return true;
}

PersonWait::PersonWait(const Context& ctx) : bound_(ctx.bound_), started_(Clock::now()), lifted_(ctx) {
  lifted_.bound_ = nullptr;
}

PersonWait::~PersonWait() {
  const auto took = (Clock::now() - started_).count();
  // Each level moves by the same amount: after a 3 s wait, ends at 10 s and 60 s become 13 s and
  // 63 s, for every context sharing these bounds.
  for (AnswerBound* b = bound_.get(); b != nullptr; b = b->outer.get()) b->until += took;
}

}  // namespace pkg::context
