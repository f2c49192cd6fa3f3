// The test waiter against the in-process test cloud, with its clock and
// tickers replaced: every poll tick moves the clock a second on and lets
// the progress display draw two half-second ticks before the next poll, so
// what it draws is fixed.
#include "cli/pkg/public/loadtesting/internal/waiter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <variant>

#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.pb.h"

namespace cli::public_::loadtesting::internal {
namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
using fendral::errors::TextOf;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using namespace std::chrono_literals;

constexpr Time kStart = Time{} + std::chrono::seconds(1700000000);

class WaiterDeps : public oru::testing::FakeDeps {
 public:
  bool interactive = false;
  bool user_output = true;
  framework::DepsDetails Details() const override {
    framework::DepsDetails d;
    d.UserOutput = user_output;
    return d;
  }
  bool Interactive() const override { return interactive; }
};

// The progress display's ticker: it hands out what the poll ticker pushed,
// and tells the poll ticker when everything pushed has been drawn.
class ProgressTicks : public Ticker {
 public:
  std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) override {
    std::vector<pkg::context::CancelRegistration> wakes;
    for (const auto* c : ctxs) wakes.push_back(c->OnCancel([this] { Wake(); }));
    std::unique_lock lock(mu_);
    waiting_ = true;
    cv_.notify_all();
    auto ended = [&] {
      for (const auto* c : ctxs) {
        if (c->Done()) return true;
      }
      return false;
    };
    cv_.wait(lock, [&] { return !pending_.empty() || ended(); });
    waiting_ = false;
    if (ended()) return std::nullopt;
    Time t = pending_.front();
    pending_.pop_front();
    return t;
  }

  // Queues the ticks and returns once the display has drawn them all.
  void PushAndDrain(std::vector<Time> ticks) {
    std::unique_lock lock(mu_);
    pending_.insert(pending_.end(), ticks.begin(), ticks.end());
    cv_.notify_all();
    cv_.wait_for(lock, oru::testing::kHangGuard, [&] { return pending_.empty() && waiting_; });
  }

 private:
  void Wake() {
    { std::lock_guard lock(mu_); }
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Time> pending_;
  bool waiting_ = false;
};

// The poll ticker: each tick is one second later on the shared clock, and
// `before_tick` runs first (an interrupt at the n-th tick).
class PollTicks : public Ticker {
 public:
  PollTicks(Time* now, std::shared_ptr<ProgressTicks> progress, std::function<void(int)> before_tick)
      : now_(now), progress_(std::move(progress)), before_tick_(std::move(before_tick)) {}
  std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) override {
    if (before_tick_) before_tick_(++ticks_);
    for (const auto* c : ctxs) {
      if (c->Done()) return std::nullopt;
    }
    if (progress_) progress_->PushAndDrain({*now_ + 500ms, *now_ + 1s});
    *now_ += 1s;
    return *now_;
  }

 private:
  Time* now_;
  std::shared_ptr<ProgressTicks> progress_;
  std::function<void(int)> before_tick_;
  int ticks_ = 0;
};

// One answer of Get: a status (finished when `finished`) or a NOT_FOUND.
struct Answer {
  lt::test::Status status = lt::test::STATUS_UNSPECIFIED;
  bool finished = false;
  bool not_found = false;
  bool bare = false;  // a test without its summary
};
Answer Is(lt::test::Status s) { return {.status = s}; }
Answer Ends(lt::test::Status s) { return {.status = s, .finished = true}; }
constexpr Answer kNotFound{.not_found = true};
constexpr Answer kBare{.bare = true};

class TestWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    deps_ = std::make_unique<WaiterDeps>();
    deps_->sdk = oru::testing::ConnectSDK(*cloud_);
  }

  // Get answers the answers in turn, the last one from then on.
  void Answers(std::vector<Answer> answers) {
    cloud_->SetHandler("/zarvok.cloud.loadtesting.api.v1.TestService/Get",
                       [this, answers](const RecordedCall& call, Reply& reply) {
                         const Answer& a = answers[std::min(gets_++, answers.size() - 1)];
                         if (on_get_) on_get_(gets_);
                         if (a.not_found) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such test");
                         lt::test::Test t;
                         t.set_id(static_cast<const lt::GetTestRequest&>(call.request()).test_id());
                         if (!a.bare) {
                           t.mutable_summary()->set_status(a.status);
                           t.mutable_summary()->set_is_finished(a.finished);
                         }
                         reply.Add()->CopyFrom(t);
                         return grpc::Status::OK;
                       });
  }

  fendral::errors::Result<lt::test::Test> Wait(std::chrono::nanoseconds idle = 300s) {
    auto progress = std::make_shared<ProgressTicks>();
    TestWaiter waiter(pkg::context::Context::Background(), *deps_, "t1", {WithMaxIdleTimeout(idle)});
    waiter.timeNow = [this] { return now_; };
    waiter.newTicker = [progress](std::chrono::nanoseconds) -> std::unique_ptr<Ticker> {
      return std::make_unique<Forward>(progress);
    };
    waiter.newPollTicker = [this, progress](std::chrono::nanoseconds interval) -> std::unique_ptr<Ticker> {
      EXPECT_EQ(interval, 1s);
      return std::make_unique<PollTicks>(&now_, deps_->user_output ? progress : nullptr, before_tick_);
    };
    waiter.interrupts = [this](pkg::context::CancelFunc cancel) {
      interrupt_ = cancel;
      return pkg::interrupt::SubscribeInterrupt(std::move(cancel), {SIGINT});
    };
    return waiter.Wait();
  }

  // The ticker the waiter owns, handing on to the shared progress ticks.
  class Forward : public Ticker {
   public:
    explicit Forward(std::shared_ptr<ProgressTicks> to) : to_(std::move(to)) {}
    std::optional<Time> Next(const std::vector<const pkg::context::Context*>& ctxs) override {
      return to_->Next(ctxs);
    }

   private:
    std::shared_ptr<ProgressTicks> to_;
  };

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::unique_ptr<WaiterDeps> deps_;
  Time now_ = kStart;
  size_t gets_ = 0;
  std::function<void(size_t)> on_get_;
  std::function<void(int)> before_tick_;
  pkg::context::CancelFunc interrupt_;
};

TEST_F(TestWaiterTest, EndsWhenTheServiceSaysFinished) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    std::chrono::nanoseconds idle;
    std::string result;  // the final status, or the error
    size_t gets;
  };
  const std::vector<Case> cases = {
      {"done", {Is(lt::test::CREATED), Is(lt::test::RUNNING), Ends(lt::test::DONE)}, 300s, "DONE", 3},
      {"failed counts as finished too", {Is(lt::test::RUNNING), Ends(lt::test::FAILED)}, 300s, "FAILED", 2},
      {"three NOT_FOUND are tolerated", {kNotFound, kNotFound, kNotFound, Ends(lt::test::DONE)}, 300s, "DONE", 4},
      {"a fourth NOT_FOUND, later on, ends the wait",
       {kNotFound, kNotFound, Is(lt::test::RUNNING), kNotFound, Is(lt::test::RUNNING), kNotFound, kNotFound},
       300s,
       "test (id=t1) status poll fail: rpc error: code = NotFound desc = no such test",
       6},
      {"stays CREATED beyond the idle time-out",
       {Is(lt::test::CREATED)},
       10s,
       "test (id=t1) didn't start: test failed",
       12},
      {"stays LOST beyond the idle time-out", {Is(lt::test::LOST)}, 3s, "test (id=t1) has been lost: test failed", 5},
      {"an idle time-out past the end of the clock's range never strikes",
       {Is(lt::test::CREATED), Is(lt::test::CREATED), Ends(lt::test::DONE)},
       std::chrono::nanoseconds::max(),
       "DONE",
       3},
      {"a test without its summary counts as lost", {Is(lt::test::RUNNING), kBare}, 2s,
       "test (id=t1) has been lost: test failed", 4},
      {"short LOST stretches between RUNNING never time out",
       {Is(lt::test::RUNNING), Is(lt::test::LOST), Is(lt::test::LOST), Is(lt::test::RUNNING), Is(lt::test::LOST),
        Is(lt::test::LOST), Is(lt::test::STATUS_UNSPECIFIED), Is(lt::test::LOST), Is(lt::test::LOST),
        Ends(lt::test::DONE)},
       2s,
       "DONE",
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gets_ = 0;
    now_ = kStart;
    deps_->user_output = false;
    Answers(c.answers);
    auto test = Wait(c.idle);
    EXPECT_EQ(test.ok() ? lt::test::Status_Name(test->summary().status()) : TextOf(test.error()), c.result);
    EXPECT_EQ(gets_, c.gets);
    EXPECT_EQ(deps_->err.str(), "");
  }
}

TEST_F(TestWaiterTest, InterruptReturnsTheTestAsLastSeen) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    int interrupt_at_tick;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"before any poll answered: the test holds its id alone", {kNotFound}, 1, "STATUS_UNSPECIFIED"},
      {"after a poll: that test", {Is(lt::test::CREATED), Is(lt::test::RUNNING)}, 2, "RUNNING"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gets_ = 0;
    Answers(c.answers);
    before_tick_ = [&](int tick) {
      if (tick == c.interrupt_at_tick) interrupt_();
    };
    auto test = Wait();
    ASSERT_TRUE(test.ok()) << TextOf(test.error());
    EXPECT_EQ(test->id(), "t1");
    EXPECT_EQ(lt::test::Status_Name(test->summary().status()), c.status);
    EXPECT_EQ(gets_, static_cast<size_t>(c.interrupt_at_tick));
  }
}

// The interrupt's handling is the process's: a wait that ran before in the
// same process (or a listener it left) would decide what this one finds.
// So the wait runs in a process started afresh, whose SIGINT it sets to the
// default first, and prints what it saw.
TEST_F(TestWaiterTest, TheProcessGetsTheInterruptBackOnceTheWaitReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto wait_and_tell = [&] {
    std::signal(SIGINT, SIG_DFL);
    Answers({Ends(lt::test::DONE)});
    deps_->user_output = false;
    bool held_during_wait = false;
    on_get_ = [&](size_t) {
      struct sigaction now {};
      sigaction(SIGINT, nullptr, &now);
      held_during_wait = now.sa_handler != SIG_DFL;
    };
    const bool ok = Wait().ok();
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    std::fprintf(stderr, "wait ok: %d\nheld during the wait: %d\ndefault after it: %d\n", ok, held_during_wait,
                 after.sa_handler == SIG_DFL);
    std::_Exit(0);
  };
  EXPECT_EXIT(wait_and_tell(), ::testing::ExitedWithCode(0),
              ::testing::Eq("wait ok: 1\nheld during the wait: 1\ndefault after it: 1\n"));
}

TEST_F(TestWaiterTest, ProgressOnStandardError) {
  struct Case {
    const char* name;
    bool interactive;
    std::vector<Answer> answers;
    std::string err;
  };
  const std::string erase = "\033[2K";
  auto line = [&](const std::string& spin, const std::string& status, size_t prev) {
    return erase + "\r" + std::string(prev, ' ') + "\r" + spin + "  test(id=t1) is " + status;
  };
  const std::vector<Case> cases = {
      {"interactive, done: the status after the spinner, then the done text",
       true,
       {Is(lt::test::CREATED), Is(lt::test::RUNNING), Ends(lt::test::DONE)},
       line("| 1s", "CREATED", 0) + line("/ 1s", "CREATED", 4) + line("- 2s", "RUNNING", 4) +
           line("\\ 2s", "RUNNING", 4) + erase + "\r    \rdone (2s)\n"},
      {"interactive, failed: no done text",
       true,
       {Is(lt::test::RUNNING), Ends(lt::test::FAILED)},
       line("| 1s", "RUNNING", 0) + line("/ 1s", "RUNNING", 4) + erase + "\r    \r\n"},
      {"interactive, ended before the first tick: the erase alone", true, {Ends(lt::test::DONE)}, erase},
      {"not interactive: dots and times, no status",
       false,
       {Is(lt::test::RUNNING), Is(lt::test::RUNNING), Is(lt::test::RUNNING), Is(lt::test::RUNNING),
        Is(lt::test::RUNNING), Is(lt::test::RUNNING), Ends(lt::test::DONE)},
       "...1s...6s...done (6s)\n"},
      {"not interactive, failed", false, {Is(lt::test::RUNNING), Ends(lt::test::FAILED)}, "...1s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gets_ = 0;
    now_ = kStart;
    deps_->interactive = c.interactive;
    deps_->user_output = true;
    Answers(c.answers);
    ASSERT_TRUE(Wait().ok());
    EXPECT_EQ(deps_->err.str(), c.err);
  }
}

}  // namespace
}  // namespace cli::public_::loadtesting::internal
