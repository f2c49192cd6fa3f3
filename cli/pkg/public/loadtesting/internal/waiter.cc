#include "cli/pkg/public/loadtesting/internal/waiter.h"

#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "cli/pkg/framework/deps.h"
#include "pkg/clock/clock.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.oru.pb.h"

namespace cli::public_::loadtesting::internal {

namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
using fendral::errors::Error;
using fendral::errors::Result;

constexpr std::chrono::milliseconds kProgressInterval{500};
constexpr std::chrono::seconds kPollInterval{1};
constexpr int kNotFoundRetries = 3;

// A test not yet visible right after its creation answers NOT_FOUND.
bool shouldRetry(const Error& err) {
  auto [status, found] = pkg::grpcstatus::FromError(err);
  return found && status && status->code == pkg::grpcstatus::Code::kNotFound;
}

bool cancelled(const pkg::context::Context& ctx) {
  return ctx.Done() && fendral::errors::TextOf(ctx.Err()) == fendral::errors::TextOf(pkg::context::Canceled());
}

}  // namespace

const Error& errTestFailed() {
  static const auto* err = new Error(fendral::errors::Plain("test failed"));
  return *err;
}

Option WithMaxIdleTimeout(std::chrono::nanoseconds timeout) {
  return [timeout](TestWaiter& w) { w.maxIdleTimeout = timeout; };
}

TestWaiter::TestWaiter(pkg::context::Context ctx, framework::Deps& deps, std::string test_id,
                       std::vector<Option> options)
    : newTicker(NewSystemTicker),
      newPollTicker(NewSystemTicker),
      timeNow([] { return std::chrono::system_clock::now(); }),
      interrupts([](pkg::context::CancelFunc cancel) {
        return pkg::interrupt::SubscribeInterrupt(std::move(cancel), {SIGINT});
      }),
      ctx_(std::move(ctx)),
      deps_(deps),
      testID_(std::move(test_id)) {
  for (auto& option : options) option(*this);
}

Result<Test> TestWaiter::Wait() {
  auto [ctx, cancel] = ctx_.WithCancel();
  // Torn down on return, so a Ctrl-C after the wait is the process's again.
  pkg::interrupt::InterruptSubscription interrupt = interrupts(cancel);
  std::function<void()> stop_output;
  if (deps_.Details().UserOutput) stop_output = startUserOutput(ctx);
  struct Stop {
    std::function<void()>& stop;
    ~Stop() {
      if (stop) stop();
    }
  } stop_on_return{stop_output};

  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps_.SDK(ctx));
  Result<Test> test = waitInterval(ctx, *sdk, kPollInterval);
  if (test.ok()) return test;
  if (cancelled(ctx)) return last_seen_;
  return test.error();
}

Result<Test> TestWaiter::waitInterval(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                      std::chrono::nanoseconds interval) {
  const Time start = timeNow();
  std::unique_ptr<Ticker> ticker = newPollTicker(interval);
  last_seen_ = Test();
  last_seen_.set_id(testID_);
  last_seen_.mutable_summary();
  int retries = 0;
  Time last_active = start;
  while (!last_seen_.summary().is_finished()) {
    lt::GetTestRequest request;
    request.set_test_id(last_seen_.id());
    Result<Test> reply = sdk.Loadtesting().Test().Get(ctx, request);
    if (!reply.ok()) {
      if (retries < kNotFoundRetries && shouldRetry(reply.error())) {
        ++retries;
      } else {
        return sdk::sdkerrors::WithMessagef(reply.error(), "test (id={}) status poll fail", last_seen_.id());
      }
    } else {
      status_.store(reply->summary().status());
      last_seen_ = std::move(*reply);
      if (last_seen_.summary().is_finished()) return last_seen_;
    }
    ORU_ASSIGN_OR_RETURN(last_active, checkTestHasTimedOut(last_seen_, last_active));
    if (!ticker->Next({&ctx})) {
      return sdk::sdkerrors::WithMessagef(ctx.Err(), "test (id={}) wait context done", last_seen_.id());
    }
  }
  return last_seen_;
}

Result<Time> TestWaiter::checkTestHasTimedOut(const Test& test, Time last_active) const {
  const Time now = timeNow();
  // A time-out beyond the clock's range never strikes.
  const bool idle = pkg::clock::AddSaturating(last_active, maxIdleTimeout) < now;
  if (test.has_summary() && test.summary().status() != lt::test::CREATED &&
      test.summary().status() != lt::test::LOST) {
    return now;
  }
  if (test.has_summary() && test.summary().status() == lt::test::CREATED) {
    if (idle) return sdk::sdkerrors::WithMessagef(errTestFailed(), "test (id={}) didn't start", testID_);
    return last_active;
  }
  if (idle) return sdk::sdkerrors::WithMessagef(errTestFailed(), "test (id={}) has been lost", testID_);
  return last_active;
}

std::string TestWaiter::statusName() const {
  const int32_t status = status_.load();
  if (!lt::test::Status_IsValid(status)) return lt::test::Status_Name(lt::test::STATUS_UNSPECIFIED);
  return lt::test::Status_Name(static_cast<lt::test::Status>(status));
}

std::function<void()> TestWaiter::startUserOutput(const pkg::context::Context& ctx) {
  const Time start = timeNow();
  auto [stop_ctx, cancel] = ctx.WithCancel();
  auto task = std::make_shared<std::thread>([this, stop_ctx = stop_ctx, start] { runProgress(stop_ctx, start); });
  return [cancel = cancel, task] {
    cancel();
    if (task->joinable()) task->join();
  };
}

void TestWaiter::runProgress(const pkg::context::Context& stop, Time start) {
  if (!deps_.Details().UserOutput) return;
  std::unique_ptr<Ticker> ticker = newTicker(kProgressInterval);
  pkg::ioutil2::Writer& out = deps_.Stderr();
  std::unique_ptr<opwait::Progress> progress;
  if (deps_.Interactive()) {
    progress = std::make_unique<TestProgress>(
        opwait::NewProgress(true, start, out),
        [this] { return fmt::format("  test(id={}) is {}", testID_, statusName()); }, out);
  } else {
    progress = opwait::NewProgress(false, start, out);
  }
  Time last = start;
  while (true) {
    std::optional<Time> tick = ticker->Next({&progressContext, &stop});
    if (tick) {
      last = *tick;
      progress->Tick(last);
      continue;
    }
    if (progressContext.Done()) {
      progress->Finish(last, false);
    } else {
      progress->Finish(last, statusName() == lt::test::Status_Name(lt::test::DONE));
    }
    return;
  }
}

void TestProgress::Tick(Time now) {
  (void)pkg::ioutil2::WriteControl(out_, "\033[2K");
  progress_->Tick(now);
  (void)out_.Write(message_());
}

void TestProgress::Finish(Time now, bool done) {
  (void)pkg::ioutil2::WriteControl(out_, "\033[2K");
  progress_->Finish(now, done);
}

}  // namespace cli::public_::loadtesting::internal
