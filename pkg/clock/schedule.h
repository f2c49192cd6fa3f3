// The pending timers and tickers of one clock and the timer and ticker
// objects over them; the real and the fake clock differ only in where "now"
// comes from and in what wakes the schedule.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "pkg/clock/clock.h"

namespace pkg::clock::internal {

// One timer or ticker. Its fields belong to the schedule it is armed in.
struct Slot {
  std::shared_ptr<Channel> channel = std::make_shared<Channel>();
  // Zero for a timer.
  Duration period{};
  // While pending: the due time and the order of arming, its key in the
  // schedule.
  std::optional<std::pair<Duration, uint64_t>> key;
};

// The due time `after` from `now` (at once when `after` is not positive),
// the latest time there is when the sum would not fit: a timer set for a
// very long time never fires rather than firing at once.
Duration DueAfter(Duration now, Duration after);

// Slots ordered by due time, a duration since the owning clock's epoch. Not
// locked: the owning clock guards it.
class Schedule {
 public:
  // Arms the slot to fire at `due`, replacing an earlier arming; true when it
  // was pending.
  bool Arm(const std::shared_ptr<Slot>& slot, Duration due);
  // True when it was pending.
  bool Disarm(Slot& slot);
  // Fires the slots due at or before `now`, earliest first: a timer sends
  // once, a ticker once for all the periods that passed and is armed for the
  // next. `stamp` gives the time a slot sends for the time it was due.
  void FireDue(Duration now, Time (*stamp)(Duration due));
  // The earliest due time.
  std::optional<Duration> Next() const;

 private:
  uint64_t armed_ = 0;
  std::map<std::pair<Duration, uint64_t>, std::shared_ptr<Slot>> pending_;
};

// What a timer needs of its clock: arming and disarming its slot under the
// clock's lock.
class Timers {
 public:
  virtual ~Timers() = default;
  // Arms the slot to fire `after` from now, at once when that is not
  // positive; true when it was pending.
  virtual bool Arm(const std::shared_ptr<Slot>& slot, Duration after) = 0;
  virtual bool Disarm(const std::shared_ptr<Slot>& slot) = 0;
};

// The clock operations over a clock's timers.
std::shared_ptr<Channel> After(const std::shared_ptr<Timers>& timers, Duration d);
std::unique_ptr<Timer> NewTimer(std::shared_ptr<Timers> timers, Duration d);
std::unique_ptr<Ticker> NewTicker(std::shared_ptr<Timers> timers, Duration period);

}  // namespace pkg::clock::internal
