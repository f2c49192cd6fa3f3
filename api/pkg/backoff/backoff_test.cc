/*
 * Drives a constant 5-second hold with a fake clock, so the edges of the hold are tested exactly
 * and without real waiting.
 */
#include "api/pkg/backoff/backoff.h"

#include <gtest/gtest.h>

namespace api::backoff {
namespace {

using std::chrono::seconds;

class BackoffTest : public ::testing::Test {
 protected:
  // Starts far from the zero time, so the zero release time of a fresh state lies in the past.
  // Declared before b_, which keeps a pointer to it and must be destroyed first.
  pkg::clock::FakeClock clock_{pkg::clock::Time{} + std::chrono::hours(24 * 365 * 50)};
  std::unique_ptr<Backoff> b_ = Const(seconds(5), &clock_);
};

TEST_F(BackoffTest, FreshStateIsFree) {
  EXPECT_FALSE(b_->ShouldRejectRequest());
  EXPECT_TRUE(b_->CanDiscard());
  EXPECT_EQ(b_->TimeUntilRelease(), pkg::clock::Duration::zero());
  EXPECT_EQ(b_->ReleaseTime(), pkg::clock::Time{});
}

// The second failure comes 1 s after the first and restarts the full 5 s, so the release moves
// from 5 s to 6 s.
TEST_F(BackoffTest, FailureHoldsUntilReleaseFromLastFailure) {
  b_->Notify(false);
  clock_.Advance(seconds(1));
  b_->Notify(false);
  EXPECT_EQ(b_->ReleaseTime(), clock_.Now() + seconds(5));
  EXPECT_TRUE(b_->ShouldRejectRequest());
  EXPECT_FALSE(b_->CanDiscard());
  EXPECT_EQ(b_->TimeUntilRelease(), seconds(5));

  b_->Notify(true);  // success never clears a hold
  EXPECT_TRUE(b_->ShouldRejectRequest());

  clock_.Advance(seconds(5));  // exactly at the release time: free
  EXPECT_FALSE(b_->ShouldRejectRequest());
  EXPECT_EQ(b_->TimeUntilRelease(), pkg::clock::Duration::zero());
}

// The failure alone would release after 5 s, earlier than the 60 s already set, so the later time
// stays.
TEST_F(BackoffTest, FailureNeverMovesReleaseEarlier) {
  auto later = clock_.Now() + seconds(60);
  b_->SetCustomReleaseTime(later);
  b_->Notify(false);
  EXPECT_EQ(b_->ReleaseTime(), later);
}

// A custom time may end a hold early, unlike a failure; Reset goes further and restores the zero
// time.
TEST_F(BackoffTest, PastCustomReleaseAndResetClearHold) {
  b_->Notify(false);
  b_->SetCustomReleaseTime(clock_.Now() - seconds(1));
  EXPECT_FALSE(b_->ShouldRejectRequest());

  b_->Notify(false);
  b_->Reset();
  EXPECT_FALSE(b_->ShouldRejectRequest());
  EXPECT_EQ(b_->ReleaseTime(), pkg::clock::Time{});
}

}  // namespace
}  // namespace api::backoff
