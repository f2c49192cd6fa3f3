// The progress display of an operation wait on standard error: a spinner
// with the elapsed time redrawn in place on terminals, "...%s" at most every
// 5 s otherwise, and "done (%s)" at the end.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "pkg/ioutil2/writer.h"

namespace cli::opwait {

using Time = std::chrono::system_clock::time_point;

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Finish(Time now, bool done) = 0;
  virtual void Tick(Time now) = 0;
};

std::unique_ptr<Progress> NewProgress(bool interactive, Time start, pkg::ioutil2::Writer& out);

// Whole seconds, halves away from zero, in hours, minutes and seconds:
// 0s, 45s, 1m0s, 1h2m3s.
std::string FormatElapsed(std::chrono::nanoseconds d);

}  // namespace cli::opwait
