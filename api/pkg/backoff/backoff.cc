/*
 * Keeps one release time that failures push out, and answers every question about the hold by
 * comparing that time with the clock.
 */
#include "api/pkg/backoff/backoff.h"

#include <utility>

namespace api::backoff {

CustomBackoff::CustomBackoff(std::function<pkg::clock::Duration()> producer, const pkg::clock::Clock* clock)
    : producer_(std::move(producer)), clock_(clock ? clock : &pkg::clock::RealClock::Instance()) {}

bool CustomBackoff::CanDiscard() const { return !ShouldRejectRequest(); }

// With a 5 s producer, failures at 0 s and 1 s release at 6 s. After a custom release time of 60
// s, a failure at 1 s leaves 60 s in place.
void CustomBackoff::Notify(bool success) {
  if (success) return;
  pkg::clock::Time candidate = clock_->Now() + producer_();
  // A failure never moves the release time earlier.
  if (release_ < candidate) release_ = candidate;
}

bool CustomBackoff::ShouldRejectRequest() const { return release_ - clock_->Now() > pkg::clock::Duration::zero(); }

pkg::clock::Duration CustomBackoff::TimeUntilRelease() const {
  auto left = release_ - clock_->Now();
  return left > pkg::clock::Duration::zero() ? left : pkg::clock::Duration::zero();
}

std::unique_ptr<Backoff> Const(pkg::clock::Duration d, const pkg::clock::Clock* clock) {
  return std::make_unique<CustomBackoff>([d] { return d; }, clock);
}

}  // namespace api::backoff
