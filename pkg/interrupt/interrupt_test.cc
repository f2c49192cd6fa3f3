#include "pkg/interrupt/interrupt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tests/support/hang_guard.h"

namespace pkg::interrupt {
namespace {

// Each case runs in a child process of its own, since signal handling is
// the process's.
class SignalExitTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void Say(int signo) {
  std::fprintf(stderr, "cleanup %d\n", signo);
  std::fflush(stderr);
}

TEST_F(SignalExitTest, CleanupsRunLatestFirstAndTheProcessEndsByTheSignal) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    EXPECT_EXIT(
        {
          // The signal's default handling, whatever the test program was
          // started with: one it was started ignoring would stay ignored.
          std::signal(signo, SIG_DFL);
          auto first = OnSignalExit([](int) { std::fprintf(stderr, "first\n"); });
          auto second = OnSignalExit(Say);
          auto dropped = OnSignalExit([](int) { std::fprintf(stderr, "dropped\n"); });
          dropped.Reset();
          ::raise(signo);
          std::this_thread::sleep_for(oru::testing::kHangGuard);
          ::_exit(0);
        },
        ::testing::KilledBySignal(signo), "^cleanup " + std::to_string(signo) + "\nfirst\n$");
  }
}

TEST_F(SignalExitTest, WithoutCleanupsTheHandlingIsTheDefaultAgain) {
  EXPECT_EXIT(
      {
        OnSignalExit(Say).Reset();
        ::raise(SIGTERM);
        std::this_thread::sleep_for(oru::testing::kHangGuard);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

// A step of the owner that comes while its cleanup runs never runs: the
// cleanup sees the files as the steps before it left them.
TEST_F(SignalExitTest, AGuardedCleanupHoldsBackTheOwnersSteps) {
  EXPECT_EXIT(
      {
        static std::atomic<bool> started{false};
        GuardedCleanup cleanup([] {
          std::fprintf(stderr, "cleanup\n");
          std::fflush(stderr);
          started = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        cleanup.Step([] { std::fprintf(stderr, "before\n"); });
        ::raise(SIGTERM);
        oru::testing::WaitUntil([] { return started.load(); }, std::chrono::milliseconds(10));
        cleanup.Step([] { std::fprintf(stderr, "after\n"); });
        std::this_thread::sleep_for(oru::testing::kHangGuard);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^before\ncleanup\n$");
}

// A run started with SIGHUP ignored (under nohup) keeps ignoring it; a wait
// takes the first interrupt, and the second ends the run with the cleanups.
void IgnoreHangUpThenInterruptTwice() {
  std::signal(SIGHUP, SIG_IGN);
  auto cleanup = OnSignalExit(Say);
  ::raise(SIGHUP);
  auto [ctx, cancel] = pkg::context::Context::Background().WithCancel();
  auto wait = SubscribeInterrupt(cancel, {SIGINT});
  ::raise(SIGINT);
  oru::testing::WaitUntil([&] { return ctx.Done(); }, std::chrono::milliseconds(10));
  std::fprintf(stderr, "wait %s\n", ctx.Done() ? "cancelled" : "running");
  std::fflush(stderr);
  ::raise(SIGINT);
  std::this_thread::sleep_for(oru::testing::kHangGuard);
  ::_exit(0);
}

TEST_F(SignalExitTest, IgnoredSignalsStayIgnoredAndWaitsTakeTheFirstInterrupt) {
  EXPECT_EXIT(IgnoreHangUpThenInterruptTwice(), ::testing::KilledBySignal(SIGINT), "^wait cancelled\ncleanup 2\n$");
}

// A handler of the process's own that writes its report and ends the run
// (SIGUSR1 here): the cleanups run after the report, and the status is the
// one the signal gives; with no cleanup ever registered it ends at once.
void ReportAndEnd(int signo) {
  (void)!::write(STDERR_FILENO, "report\n", 7);
  EndRunBySignal(signo);
}

void RaiseReportedSignal(bool with_cleanup) {
  struct sigaction action = {};
  action.sa_handler = ReportAndEnd;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  InterruptSubscription cleanup;
  if (with_cleanup) cleanup = OnSignalExit(Say);
  ::raise(SIGUSR1);
  std::this_thread::sleep_for(oru::testing::kHangGuard);
  ::_exit(0);
}

TEST_F(SignalExitTest, AHandlerThatEndsTheRunRunsTheCleanupsFirst) {
  EXPECT_EXIT(RaiseReportedSignal(true), ::testing::ExitedWithCode(128 + SIGUSR1),
              "^report\ncleanup " + std::to_string(SIGUSR1) + "\n$");
  EXPECT_EXIT(RaiseReportedSignal(false), ::testing::ExitedWithCode(128 + SIGUSR1), "^report\n$");
}

}  // namespace
}  // namespace pkg::interrupt
