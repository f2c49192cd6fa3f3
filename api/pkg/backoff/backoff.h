// A client-side hold after failures: a failed request pushes a release time
// out, and the caller asks before each request whether it must still wait.
//
//   auto b = api::backoff::Const(std::chrono::seconds(5));
//   if (!b->ShouldRejectRequest()) b->Notify(Lookup().ok());
#pragma once

#include <functional>
#include <memory>

#include "pkg/clock/clock.h"

namespace api::backoff {

// Not thread-safe: one thread at a time may use a state.
class Backoff {
 public:
  virtual ~Backoff() = default;
  // No hold is pending, so the caller may drop the state.
  virtual bool CanDiscard() const = 0;
  // Records the outcome of a request; a failure holds requests off.
  virtual void Notify(bool success) = 0;
  // The release time; the zero time when no hold was ever set.
  virtual pkg::clock::Time ReleaseTime() const = 0;
  // Forgets any hold.
  virtual void Reset() = 0;
  // Sets the release time, earlier or later than the current one.
  virtual void SetCustomReleaseTime(pkg::clock::Time t) = 0;
  // A request must not be made now.
  virtual bool ShouldRejectRequest() const = 0;
  // The time until the release time, never negative.
  virtual pkg::clock::Duration TimeUntilRelease() const = 0;
};

// A hold whose length after each failure `producer` gives.
class CustomBackoff : public Backoff {
 public:
  // `clock` must outlive the state; null means the system clock.
  CustomBackoff(std::function<pkg::clock::Duration()> producer, const pkg::clock::Clock* clock = nullptr);

  bool CanDiscard() const override;
  void Notify(bool success) override;
  pkg::clock::Time ReleaseTime() const override { return release_; }
  void Reset() override { release_ = pkg::clock::Time{}; }
  void SetCustomReleaseTime(pkg::clock::Time t) override { release_ = t; }
  bool ShouldRejectRequest() const override;
  pkg::clock::Duration TimeUntilRelease() const override;

 private:
  std::function<pkg::clock::Duration()> producer_;
  pkg::clock::Time release_{};
  const pkg::clock::Clock* clock_;
};

// A state that holds requests off for d after every failure.
std::unique_ptr<Backoff> Const(pkg::clock::Duration d, const pkg::clock::Clock* clock = nullptr);

}  // namespace api::backoff
