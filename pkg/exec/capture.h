// Runs an external program to completion and keeps one of its output
// streams: its standard input and the other stream are /dev/null.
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

// Bounds of a run; the program is killed when it passes one, and the
// failure says which. Zero bounds nothing.
struct Limits {
  std::chrono::milliseconds time{0};
  // Bytes on the kept stream.
  size_t output = 0;
};

// `path` is run as it stands (give an absolute one, from LookPath), with
// the process's environment.
Captured Capture(const std::string& path, const std::vector<std::string>& args, Stream keep,
                 const Limits& limits = {});

// The program's standard output, or the failure of Capture.
fendral::errors::Result<std::string> Output(const std::string& path, const std::vector<std::string>& args);

}  // namespace pkg::exec
