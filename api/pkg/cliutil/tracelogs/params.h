// The trace-log settings of a run: where the trace-log file goes, how it is
// rotated, and how the run's logger writes its lines. The program entry fills
// one record from its flags and environment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkg/clock/clock.h"
#include "pkg/ioutil2/writer.h"

namespace api::cliutil::tracelogs {

// The file-system operations the trace-log files need (defined with them).
class Fs;

struct LoggerParams {
  // The run's log is echoed to standard error.
  bool debug = false;
  // The gRPC runtime's log is echoed to standard error.
  bool debug_grpc = false;
  // Directory of the configuration file.
  std::string config_dir;
  // The words that go into the trace-log file name.
  std::vector<std::string> args_file_name;
  // An exact trace-log path; empty for a generated name.
  std::string trace_path;
  // The log directory; empty means "logs" in config_dir.
  std::string log_dir;
  // JSON lines instead of console lines.
  bool enable_structured_log_output = false;
  // Time layout of each line (see api/pkg/log/time_layout.h); empty means "%H:%M:%S.%6f".
  std::string trace_log_time_layout;
  // Where warnings go (the process's standard error before any tee).
  std::shared_ptr<pkg::ioutil2::Writer> stderr_writer;
  // Source of the current time.
  const pkg::clock::Clock* clock = &pkg::clock::RealClock::Instance();
  // The file system the trace-log files live on.
  std::shared_ptr<Fs> fs;
  // Maximum age of kept files in days; below 1 means 30.
  int keep_log_days = 0;
  // Maximum number of files, the new one included; below 1 means 100.
  int64_t keep_log_files = 0;
};

}  // namespace api::cliutil::tracelogs
