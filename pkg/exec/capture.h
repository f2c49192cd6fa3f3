// Runs an external program whose short answer the tool waits for and keeps
// one of its output streams: its standard input and the other stream are
// /dev/null. Every run is bounded in time and output.
//
//   ORU_ASSIGN_OR_RETURN(std::string out, pkg::exec::Output(kubectl, {"version", "--client=true"}));
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::exec {

enum class Stream { kStdout, kStderr };

struct Captured {
  std::string text;  // what the program wrote on the kept stream
  // A failure to start it ("cannot start <path>: ..."), "exit status N" for a
  // non-zero exit, "ended by signal <name>" when a signal ended it; none on success.
  fendral::errors::Error err;
};

// Bounds of a run: the program, with every process it started, is killed
// when it passes one, and the failure says which. The defaults bound a
// program that answers a question of the tool's (a version check) as the
// tool's other set-up steps are bounded.
struct Limits {
  std::chrono::milliseconds time = std::chrono::seconds(30);
  // Bytes on the kept stream.
  size_t output = size_t{1} << 20;
};

// `path` is run as it stands (give an absolute one, from LookPath), with
// the process's environment, in a process group of its own, so that what
// it started ends with it when a bound passes or a signal ends the tool
// meanwhile. What it wrote before a bound passed is kept in `text`; cut at
// the output bound, with a secret of the run that it ends inside hidden
// (pkg::logutil::HideCutSecret).
Captured Capture(const std::string& path, const std::vector<std::string>& args, Stream keep,
                 const Limits& limits = {});

// The program's standard output, or the failure of Capture.
fendral::errors::Result<std::string> Output(const std::string& path, const std::vector<std::string>& args);

}  // namespace pkg::exec
