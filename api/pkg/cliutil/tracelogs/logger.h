// The run's loggers: a file logger on the trace-log file and a debug logger
// on the debug writer, both writing trace-log lines (time of day, logger name,
// message, fields as one JSON object, tab-separated), and which one the run
// and the gRPC runtime log to.
//
//   auto log = tracelogs::NewLogger(params, debug_writer, trace_file);
#pragma once

#include <memory>

#include "api/pkg/cliutil/tracelogs/params.h"
#include "api/pkg/log/logger.h"
#include "pkg/ioutil2/writer.h"

namespace api::cliutil::tracelogs {

// The time layout of a trace-log line when the settings name none.
inline constexpr char kDefaultTraceLogTimeLayout[] = "%H:%M:%S.%6f";

// A debug-level logger writing trace-log lines (or JSON lines with
// enable_structured_log_output) to `out`.
std::shared_ptr<api::log::Logger> CreateLogger(const LoggerParams& params, std::shared_ptr<pkg::ioutil2::Writer> out);

// Builds the file logger on `trace_file` and the debug logger on
// `debug_writer`; points the gRPC runtime's log at the debug logger with
// debug_grpc, else at the file logger; gives the debug logger with debug,
// else the file logger.
std::shared_ptr<api::log::Logger> NewLogger(const LoggerParams& params, std::shared_ptr<pkg::ioutil2::Writer> debug_writer,
                                            std::shared_ptr<pkg::ioutil2::Writer> trace_file);

}  // namespace api::cliutil::tracelogs
