#include "pkg/exec/capture.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "pkg/exec/child_signals.h"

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
      {"printf ok", {milliseconds(5000), 64}, "ok", ""},
      {"printf ok; exit 3", {milliseconds(5000), 64}, "ok", "exit status 3"},
      {"kill -TERM $$", {milliseconds(5000), 64}, "", "ended by signal Terminated"},
      {"printf 0123456789", {milliseconds(5000), 4}, "0123", "stopped after writing more than 4 bytes"},
      {"printf a; sleep 30", {milliseconds(300), 64}, "a", "stopped after running for 0.3 s"},
      // Closes its output first and then goes on running.
      {"printf a; exec >&-; sleep 30", {milliseconds(300), 64}, "a", "stopped after running for 0.3 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto start = std::chrono::steady_clock::now();
    Captured got = Capture("/bin/sh", {"-c", c.script}, Stream::kStdout, c.limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.err ? got.err->Text() : "", c.err);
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
