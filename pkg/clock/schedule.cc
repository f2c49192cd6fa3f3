/*
 * Keeps armed slots in a map ordered by due time and builds timers, tickers and one-shot channels
 * on top of it. The factory functions make a Slot and arm it through Timers; FireDue later takes
 * due slots out, sends their stamps and re-arms tickers. A slot has a key exactly while it is in
 * the map, and Arm, Disarm and FireDue change the two together.
 */
#include "pkg/clock/schedule.h"

#include "pkg/fatal/fatal.h"

namespace pkg::clock::internal {

bool Schedule::Arm(const std::shared_ptr<Slot>& slot, Duration due) {
  const bool was = Disarm(*slot);
  // The counter keeps keys distinct when due times are equal, so such slots fire in the order they
  // were armed.
  slot->key = {due, armed_++};
  pending_.emplace(*slot->key, slot);
  return was;
}

bool Schedule::Disarm(Slot& slot) {
  if (!slot.key) return false;
  pending_.erase(*slot.key);
  slot.key.reset();
  return true;
}

Duration DueAfter(Duration now, Duration after) {
  if (after <= Duration::zero()) return now;
  return AddSaturating(now, after);
}

void Schedule::FireDue(Duration now, Time (*stamp)(Duration due)) {
  // A ticker with period 2 that was due at 4 is re-armed at 9 + (2 - 5 % 2) = 10 when now is 9.
  // That is past now, so the loop does not meet it again.
  while (!pending_.empty() && pending_.begin()->first.first <= now) {
    auto node = pending_.extract(pending_.begin());
    // This refers into the extracted node, which keeps the slot alive now that the map has let go
    // of it.
    const std::shared_ptr<Slot>& slot = node.mapped();
    const Duration due = node.key().first;
    slot->key.reset();
    slot->channel->Send(stamp(due));
    // The first period boundary after now, counted from the due time.
    if (slot->period > Duration::zero()) Arm(slot, DueAfter(now, slot->period - (now - due) % slot->period));
  }
}

std::optional<Duration> Schedule::Next() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.begin()->first.first;
}

namespace {

// A slot of a clock's timers, disarmed when its owner goes.
class SlotOwner {
 public:
  SlotOwner(std::shared_ptr<Timers> timers, std::shared_ptr<Slot> slot)
      : timers_(std::move(timers)), slot_(std::move(slot)), channel_(slot_->channel) {}
  ~SlotOwner() { timers_->Disarm(slot_); }
  SlotOwner(const SlotOwner&) = delete;
  SlotOwner& operator=(const SlotOwner&) = delete;

 protected:
  // The constructor reads channel_ out of slot_, so slot_ must be declared first.
  std::shared_ptr<Timers> timers_;
  std::shared_ptr<Slot> slot_;
  std::shared_ptr<Channel> channel_;
};

class ScheduledTimer : public Timer, private SlotOwner {
 public:
  using SlotOwner::SlotOwner;
  const std::shared_ptr<Channel>& C() const override { return channel_; }
  bool Reset(Duration d) override { return timers_->Arm(slot_, d); }
  bool Stop() override { return timers_->Disarm(slot_); }
};

class ScheduledTicker : public Ticker, private SlotOwner {
 public:
  using SlotOwner::SlotOwner;
  const std::shared_ptr<Channel>& C() const override { return channel_; }
  void Stop() override { timers_->Disarm(slot_); }
};

}  // namespace

// No owner object exists here, so nothing disarms the slot early; the schedule's shared pointer
// holds it until it fires.
std::shared_ptr<Channel> After(const std::shared_ptr<Timers>& timers, Duration d) {
  auto slot = std::make_shared<Slot>();
  timers->Arm(slot, d);
  return slot->channel;
}

std::unique_ptr<Timer> NewTimer(std::shared_ptr<Timers> timers, Duration d) {
  auto slot = std::make_shared<Slot>();
  timers->Arm(slot, d);
  return std::make_unique<ScheduledTimer>(std::move(timers), std::move(slot));
}

std::unique_ptr<Ticker> NewTicker(std::shared_ptr<Timers> timers, Duration period) {
  // A zero period marks a timer in FireDue, so such a ticker would fire once and never again.
  if (period <= Duration::zero()) pkg::fatal::Abort("clock: a ticker's period must be positive");
  auto slot = std::make_shared<Slot>();
  slot->period = period;
  timers->Arm(slot, period);
  return std::make_unique<ScheduledTicker>(std::move(timers), std::move(slot));
}

}  // namespace pkg::clock::internal
