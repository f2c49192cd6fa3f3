// Runs the real oru binary with standard input and output on a
// pseudo-terminal and standard error on a pipe, for commands that need a
// terminal. The terminal's slave side stays open here after the child ends,
// so a test can see the state the child left it in.
//
//   PtyRun run({"compute", "connect-to-serial-port", ...}, {.env = env});
//   ASSERT_TRUE(run.WaitOutput("console> "));
//   run.Type("\r~.");
//   RunResult r = run.Wait();
//   EXPECT_TRUE(run.TerminalCooked());
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"

namespace oru::testing {

class PtyRun {
 public:
  // With `stderr_on_terminal`, standard error is the terminal too, and
  // WaitStderr has nothing to read.
  PtyRun(const std::vector<std::string>& args, const RunOptions& options = {}, bool stderr_on_terminal = false);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Writes bytes to the terminal, as typed.
  void Type(std::string_view bytes);
  // Reads until the terminal output (or standard error) holds `text`: false
  // when the child ended first or the limit passed.
  bool WaitOutput(std::string_view text, std::chrono::milliseconds limit = kHangGuard);
  bool WaitStderr(std::string_view text, std::chrono::milliseconds limit = kHangGuard);
  // Waits for the end of the child (killed after the limit); the terminal
  // output, standard error and the exit code. Later calls give the same.
  RunResult Wait(std::chrono::milliseconds limit = kHangGuard);
  // Whether the terminal echoes and edits lines again.
  bool TerminalCooked() const;

 private:
  // Reads what is there within `limit`; false once standard error ended.
  bool Pump(std::chrono::milliseconds limit);
  bool WaitFor(const std::string& stream, std::string_view text, std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
  int exit_code_ = -1;
};

}  // namespace oru::testing
