/*
 * Keeps the subscription counts and decides, with one program-wide switch, whether a value becomes
 * a measurement or an empty one.
 */
#include "api/pkg/insight/stats/measure.h"

#include "pkg/fatal/fatal.h"

namespace api::insight::stats {

namespace {

std::atomic<bool>& IgnoreUnsubscribedSwitch() {
  static constinit std::atomic<bool> on{true};
  return on;
}

}  // namespace

void Measure::Subscribe() { subscriptions_.fetch_add(1); }

void Measure::Unsubscribe() {
  // fetch_sub gives the count before the decrement: 1 is the last valid unsubscription, 0 is one
  // too many.
  if (subscriptions_.fetch_sub(1) <= 0) pkg::fatal::Abort("baseMeasure use-after-free");
}

Measurement Measure::Of(double v) const {
  if (IgnoreUnsubscribed() && !Subscribed()) return Measurement();
  return Measurement(v, this);
}

bool IgnoreUnsubscribed() { return IgnoreUnsubscribedSwitch().load(); }
void SetIgnoreUnsubscribed(bool on) { IgnoreUnsubscribedSwitch().store(on); }

}  // namespace api::insight::stats
