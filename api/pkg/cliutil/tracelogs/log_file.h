// The run's trace-log file: where it lives, what it is called, and the
// rotation that keeps the log directory small. A run opens exactly one.
//
//   ORU_ASSIGN_OR_RETURN(std::shared_ptr<pkg::fs::File> file, LogFile(params, "oru"));
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/pkg/cliutil/tracelogs/fs.h"
#include "api/pkg/cliutil/tracelogs/params.h"
#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/fs/fs.h"

namespace api::cliutil::tracelogs {

// Defaults for keep_log_files and keep_log_days below 1.
inline constexpr int kDefaultKeepLogFiles = 100;
inline constexpr int kDefaultKeepLogDays = 30;

// Opens the run's trace-log file for reading and writing (created with mode
// 0600, truncated when present) and returns it.
//
// With params.trace_path that exact path is used and nothing is rotated.
// Otherwise the file goes to params.log_dir (default: "logs" in
// params.config_dir) under a name made of the start time, `program_name` and
// params.args_file_name, after old trace logs there were rotated away.
// Directories are made with mode 0700. When the directory or the file cannot
// be made, the same name is used in a fresh "<program>_logsNNNNNNNNN"
// directory in the system's temporary directory; only a failure there is
// returned. Warnings go to params.stderr_writer without a line end.
// A null params.fs means the operating system's file system.
fendral::errors::Result<std::shared_ptr<pkg::fs::File>> LogFile(const LoggerParams& params,
                                                                 std::string_view program_name);

// Makes the fresh directory a trace log falls back to, in the system's
// temporary directory of params.fs: `program_name`, "_logs" and nine random
// digits, mode 0700, other digits tried while the name is taken. Nobody
// else's file can be in it.
fendral::errors::Result<std::string> NewFallbackDir(const LoggerParams& params, std::string_view program_name);

// "<local start time>-<program>_<words joined by _>.txt", shortened by
// LimitFileLength; the time reads YYYY-MM-DDTHH-MM-SS.mmm.
std::string TraceLogFileName(const std::vector<std::string>& words, pkg::clock::Time t,
                             std::string_view program_name);

// Names up to 251 bytes stay; longer ones keep their first 185 bytes,
// then "--" and the SHA-256 (lower-case hex) of the cut tail: 251 bytes.
std::string LimitFileLength(std::string_view name);

// Whether a file name has the shape of a trace log, whatever program and
// words it names.
bool IsTraceLogFileName(std::string_view name);

// Removes the oldest trace logs in dir beyond params.keep_log_files - 1 and
// those older than params.keep_log_days days; tries every removal and
// returns the first failure (files already gone do not count).
fendral::errors::Error RotateLogs(const LoggerParams& params, const std::string& dir);

// The trace-log file names in dir (directories excluded), oldest first; empty
// when dir does not exist.
fendral::errors::Result<std::vector<std::string>> BaseNamesSorted(const LoggerParams& params,
                                                                  const std::string& dir);

}  // namespace api::cliutil::tracelogs
