#include "pkg/exec/capture.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pkg/exec/child_signals.h"
#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"

namespace pkg::exec {
namespace {

using std::chrono::milliseconds;

TEST(CaptureTest, BoundsHoldWhateverTheProgramDoes) {
  struct Case {
    const char* script;
    Limits limits;
    const char* text;
    const char* err;  // empty: no error
  };
  const Case cases[] = {
      {"printf ok", {oru::testing::kHangGuard, 64}, "ok", ""},
      {"printf ok; exit 3", {oru::testing::kHangGuard, 64}, "ok", "exit status 3"},
      {"kill -TERM $$", {oru::testing::kHangGuard, 64}, "", "ended by signal Terminated"},
      {"printf 0123456789", {oru::testing::kHangGuard, 4}, "0123", "stopped after writing more than 4 bytes"},
      // cut inside a secret of the run: hidden from where it begins
      {"printf 'key Sekret-Value-1'",
       {oru::testing::kHangGuard, 12},
       "key *** hidden ***",
       "stopped after writing more than 12 bytes"},
      {"printf a; sleep 30", {milliseconds(300), 64}, "a", "stopped after running for 0.3 s"},
      // Closes its output first and then goes on running.
      {"printf a; exec >&-; sleep 30", {milliseconds(300), 64}, "a", "stopped after running for 0.3 s"},
  };
  pkg::logutil::RegisterSecret("Sekret-Value-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto start = std::chrono::steady_clock::now();
    Captured got = Capture("/bin/sh", {"-c", c.script}, Stream::kStdout, c.limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.err ? got.err->Text() : "", c.err);
  }
  pkg::logutil::ForgetSecrets();
}

// Whether the process is gone or only waits to be reaped by whoever
// inherited it.
bool Ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// A program that passes its bound ends with what it started: a process
// left behind would hold the output, or whatever the program held, open.
TEST(CaptureTest, WhatTheProgramStartedEndsWithIt) {
  const char* scripts[] = {
      // Waits on a child that never ends.
      "sleep 600 & echo $!; wait",
      // Ends at once, its child keeping the output open.
      "sleep 600 & echo $!",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Captured got = Capture("/bin/sh", {"-c", script}, Stream::kStdout, {.time = milliseconds(300), .output = 64});
    ASSERT_TRUE(got.err);
    EXPECT_EQ(got.err->Text(), "stopped after running for 0.3 s");
    const std::string child = got.text.substr(0, got.text.find('\n'));
    ASSERT_FALSE(child.empty());
    EXPECT_TRUE(oru::testing::WaitUntil([&] { return Ended(child); }, milliseconds(10))) << child;
  }
}

// The tool ignores SIGXFSZ for itself; a program it starts does not, as
// the set of ignored signals in its own status shows.
TEST(CaptureTest, ProgramGetsTheFileSizeSignalAtItsDefault) {
  IgnoreFileSizeSignal();
  auto ignored = Output("/bin/sed", {"-n", "s/^SigIgn:[[:space:]]*//p", "/proc/self/status"});
  ASSERT_TRUE(ignored.ok()) << ignored.error()->Text();
  const unsigned long long mask = std::strtoull(ignored->c_str(), nullptr, 16);
  EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0u) << *ignored;
  ::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
}  // namespace pkg::exec
