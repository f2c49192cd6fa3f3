#include "pkg/context/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pkg::context {
namespace {

using namespace std::chrono_literals;

// The callback runs once, for a cancellation of the context itself or of one
// it derives from, at once when it already was, and never once dropped.
TEST(ContextOnCancel, RunsOnceForTheContextOrAnAncestor) {
  auto [parent, cancel_parent] = Context::Background().WithCancel();
  auto [child, cancel_child] = parent.WithTimeout(1h);
  int calls = 0;
  auto registration = child.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  cancel_parent();
  EXPECT_EQ(calls, 1);
  cancel_child();
  EXPECT_EQ(calls, 1);

  int late = 0;
  auto after = child.OnCancel([&] { ++late; });
  EXPECT_EQ(late, 1);

  auto [other, cancel_other] = Context::Background().WithCancel();
  int dropped = 0;
  other.OnCancel([&] { ++dropped; }).Reset();
  cancel_other();
  EXPECT_EQ(dropped, 0);
  // A context that cannot be canceled never calls back.
  auto never = Context::Background().OnCancel([] { FAIL(); });
}

// Dropping a registration waits for its callback when it is running on the
// canceling thread, so what the callback uses can go right after.
TEST(ContextOnCancel, DroppingWaitsForARunningCallback) {
  auto [ctx, cancel] = Context::Background().WithCancel();
  std::atomic<bool> started{false}, finished{false};
  auto registration = ctx.OnCancel([&] {
    started = true;
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  CancelFunc canceling = cancel;
  std::thread canceler(canceling);
  while (!started) std::this_thread::yield();
  registration.Reset();
  EXPECT_TRUE(finished);
  canceler.join();
}

// An answer bound ends its context as a deadline does, inner and outer
// bounds alike; a step that waits for a person runs without them (keeping
// the caller's deadline and cancellation), and moves each of them later by
// the time it took.
TEST(ContextAnswerBound, APersonWaitDoesNotUseItUp) {
  auto [caller, cancel] = Context::Background().WithTimeout(1h);
  const Context outer = caller.WithAnswerBound(10min);
  const Context inner = outer.WithAnswerBound(200ms).WithOutgoingMetadata("k", "v");
  ASSERT_TRUE(inner.AnswerBoundEnd());
  EXPECT_LE(*inner.Deadline(), Clock::now() + 200ms);
  const auto inner_end = *inner.AnswerBoundEnd();
  const auto outer_end = *outer.AnswerBoundEnd();
  {
    PersonWait person(inner);
    const Context& lifted = person.context();
    EXPECT_FALSE(lifted.AnswerBoundEnd());
    EXPECT_EQ(lifted.Deadline(), caller.Deadline());
    EXPECT_EQ(lifted.OutgoingMetadata(), inner.OutgoingMetadata());
    EXPECT_TRUE(lifted.Sleep(300ms));
  }
  EXPECT_GE(*inner.AnswerBoundEnd() - inner_end, 300ms);
  EXPECT_GE(*outer.AnswerBoundEnd() - outer_end, 300ms);
  EXPECT_FALSE(inner.Done());
  EXPECT_FALSE(inner.Sleep(400ms));
  EXPECT_TRUE(inner.Done());
  EXPECT_TRUE(fendral::errors::Is(inner.Err(), DeadlineExceeded()));
  EXPECT_FALSE(outer.Done());

  // The caller's cancellation reaches a person wait.
  PersonWait person(inner);
  cancel();
  EXPECT_TRUE(fendral::errors::Is(person.context().Err(), Canceled()));
}

}  // namespace
}  // namespace pkg::context
