// The other side of a FIFO that a run reads: a writer that comes late, as a
// process or a person does.
//
//   LateFifoWriter writer(fifo, "profiles: {}\n", std::chrono::seconds(1));
//   auto r = RunOru({"--config", fifo, "config", "list"});
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/hang_guard.h"

namespace oru::testing {

// After `delay`, opens the FIFO at `path` for writing without waiting for a
// reader (and gives up when it has none, as when the reader did not wait),
// writes `text` and closes it. Then, unless the object goes within
// `rescue`, it opens the FIFO at both ends for a moment: a run that waits
// on it again (to read it a second time, or to write into it) goes on, and
// the test fails rather than waits with it. The destructor joins.
class LateFifoWriter {
 public:
  LateFifoWriter(std::string path, std::string text, std::chrono::milliseconds delay,
                 std::chrono::milliseconds rescue = kHangGuard);
  ~LateFifoWriter();
  LateFifoWriter(const LateFifoWriter&) = delete;
  LateFifoWriter& operator=(const LateFifoWriter&) = delete;

 private:
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

}  // namespace oru::testing
