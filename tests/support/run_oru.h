// Runs the real oru binary as a child process with its own home directory,
// environment and standard input, and collects what it printed. Every run is
// checked for secrets in its standard error and its trace log: those the
// test cloud handed out or holds, the run's `secrets`, the values of the
// secret flags on its command line and its ORU_IAM_TOKEN; a hit fails the
// test with the secret's kind. Standard output is not checked: printing is what the user asked for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/testcloud/secrets.h"

namespace oru::testing {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string stdin_text;
  // Extra environment; HOME defaults to a fresh temporary directory,
  // TMPDIR to the test's own one and PATH to the test's PATH.
  std::map<std::string, std::string> env;
  std::string home;
  // Further secrets that must reach neither standard error nor the trace
  // log (a profile's token, a password given on standard input), each at
  // least kMinSecretLength characters long.
  std::vector<tests::testcloud::Secret> secrets;
  // Words of the tool's own that hold a secret of the run inside them (a
  // command's name holding a password given), each longer than the secrets
  // it holds: as the hider leaves them whole, the scan looks for secrets
  // beside them, not inside them.
  std::vector<std::string> own_words;
  // Standard output: a pipe collected into RunResult::out, unless the run's
  // standard output is this file (such as /dev/full; opened read-only with
  // `stdout_read_only`) or closed. Standard error, closed, collects nothing.
  // Standard input, closed, gives nothing; opened on `stdin_file`, that
  // file (read-only) instead of a pipe of `stdin_text`.
  bool close_stdin = false;
  std::string stdin_file;
  std::string stdout_file;
  bool stdout_read_only = false;
  bool close_stdout = false;
  bool close_stderr = false;
  // Bounds of the run, each unbounded when 0: its address space in MiB (not
  // applied in an AddressSanitizer build, whose shadow memory needs more),
  // its processor time in seconds (four times as much in that build) and
  // its main thread's stack in KiB (the same in both: what the tool must keep
  // to on that stack, however large the sanitizers make its frames). A run
  // past its processor time fails the test, saying so.
  long memory_mib = 0;
  long cpu_seconds = 0;
  long stack_kib = 0;
  // The program run: the built oru when empty, else such as ScratchOru gives.
  std::string program;
  // The descriptors it may have open (RLIMIT_NOFILE, soft and hard), its
  // three standard streams among them; unbounded when 0.
  long open_files = 0;
  // When set, the run's user, with the group `gid` and no other (for a test
  // that may, see CanBecomeAnyUser in other_user.h): what a run without
  // root's privileges meets. Its home and TMPDIR must be its to write.
  std::optional<uid_t> uid;
  gid_t gid = 0;
};

// A fresh temporary directory, removed with everything in it when the test
// that made it ends (made outside a test: when its suite ends, or else when
// the program ends).
std::string MakeTempDir();

// The built oru as "<a new scratch directory>/bin/oru" (a hard link where
// the file system allows, else a copy): what a run writes beside its own
// program, such as docker's credential helper, or into the directory above
// it stays in the test's scratch directory.
std::string ScratchOru();

// The path of this test program, for a test that starts it again with a
// filter of probe tests.
std::string ThisTestProgram();

// The names in a directory, "." and ".." left out; none when it cannot be read.
std::vector<std::string> DirEntries(const std::string& dir);

// A file's whole content ("" when it cannot be read), and its permission
// bits (-1 when it is missing; a symbolic link's own).
std::string ReadWholeFile(const std::string& path);
int FileMode(const std::string& path);

RunResult RunOru(const std::vector<std::string>& args, const RunOptions& options = {});

// A clean environment for a child ("NAME=value"): the test's own settings
// only, plus the test's PATH unless they give one.
std::vector<std::string> RunEnvironment(const std::map<std::string, std::string>& env);

// Runs a shell script with bash; returns its output. A `memory_mib` above 0
// bounds the address space of the shell and all it starts, as
// RunOptions::memory_mib does.
RunResult RunBash(const std::string& script, const std::map<std::string, std::string>& env = {},
                  long memory_mib = 0);

// The part of a RunBash script that waits for the file `path` to appear,
// looking every 50 ms for at most half of kHangGuard, so that what the
// script does next (an interrupt, the wait for what it started) still ends
// within the bound of the run itself.
//
//   RunBash(oru + " & pid=$!; " + ShellWaitForFile(ready) + "kill -INT $pid; wait $pid");
std::string ShellWaitForFile(const std::string& path);

}  // namespace oru::testing
