// Following one load test until the service reports it finished: a Get of
// the test every second, its status shown on standard error, a give-up when
// the test stays unstarted or lost for too long, and Ctrl-C ending the wait
// with the test as last seen.
//
//   internal::TestWaiter waiter(ctx, deps, test_id, {internal::WithMaxIdleTimeout(idle)});
//   ORU_ASSIGN_OR_RETURN(auto test, waiter.Wait());
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/opwait/progress.h"
#include "cli/pkg/public/loadtesting/internal/ticker.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/interrupt/interrupt.h"
#include "zarvok/cloud/loadtesting/api/v1/test/test.pb.h"

namespace cli::framework {
class Deps;
}
namespace sdk {
class SDK;
}

namespace cli::public_::loadtesting::internal {

using Test = ::zarvok::cloud::loadtesting::api::v1::test::Test;

// "test failed", the cause of the idle time-outs.
const fendral::errors::Error& errTestFailed();

// Subscribes a cancel function to the interrupt for as long as the result
// lives.
using InterruptSubscriber = std::function<pkg::interrupt::InterruptSubscription(pkg::context::CancelFunc cancel)>;

class TestWaiter;
using Option = std::function<void(TestWaiter&)>;

Option WithMaxIdleTimeout(std::chrono::nanoseconds timeout);

// Serves one Wait. The poll loop runs on the caller's task; the progress
// display and the interrupt subscription live only during Wait.
class TestWaiter {
 public:
  TestWaiter(pkg::context::Context ctx, framework::Deps& deps, std::string test_id, std::vector<Option> options = {});

  // The finished test; with Ctrl-C (or the command's context cancelled) the
  // test as last seen and no error.
  fendral::errors::Result<Test> Wait();

  // The seams of the wait, set by the options.
  TickerFactory newTicker;      // the progress display's
  TickerFactory newPollTicker;  // the status polls'
  std::function<Time()> timeNow;
  std::chrono::nanoseconds maxIdleTimeout{std::chrono::seconds(300)};
  pkg::context::Context progressContext = pkg::context::Context::Background();
  InterruptSubscriber interrupts;

 private:
  fendral::errors::Result<Test> waitInterval(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                             std::chrono::nanoseconds interval);
  fendral::errors::Result<Time> checkTestHasTimedOut(const Test& test, Time last_active) const;
  // Starts the progress task; the result stops it and waits for its end.
  std::function<void()> startUserOutput(const pkg::context::Context& ctx);
  void runProgress(const pkg::context::Context& stop, Time start);
  std::string statusName() const;

  pkg::context::Context ctx_;
  framework::Deps& deps_;
  std::string testID_;
  // The status of the last polled test, written by the poll loop and read by
  // the progress task.
  std::atomic<int32_t> status_{0};
  // The test as last seen by the poll loop (at first only its id).
  Test last_seen_;
};

// The interactive display: the inner display's spinner and elapsed time
// followed by the test's status, the line erased before each redraw.
class TestProgress : public opwait::Progress {
 public:
  TestProgress(std::unique_ptr<opwait::Progress> progress, std::function<std::string()> message,
               pkg::ioutil2::Writer& out)
      : progress_(std::move(progress)), message_(std::move(message)), out_(out) {}
  void Finish(Time now, bool done) override;
  void Tick(Time now) override;

 private:
  std::unique_ptr<opwait::Progress> progress_;
  std::function<std::string()> message_;
  pkg::ioutil2::Writer& out_;
};

}  // namespace cli::public_::loadtesting::internal
