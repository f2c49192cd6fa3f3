// The gRPC runtime's log, sent to one of our loggers. The runtime calls one
// process-wide holder; RedirectGRPCLog swaps the logger behind it under a
// write lock, so a swap waits for calls in progress. The message library's
// diagnostics (such as a reply text that is not UTF-8) and the lines of the
// tool's own transport pieces take the same way.
//
//   grpcbridge::Install();                     // at start-up: runtime lines are discarded
//   grpcbridge::RedirectGRPCLog(file_logger);  // later: they go to the trace log
#pragma once

#include <memory>
#include <string_view>

#include "api/pkg/log/logger.h"

namespace api::log::grpcbridge {

// The gRPC runtime's logger over one of ours: info lines at debug level,
// warnings at warn, errors at error, fatal lines at fatal (which ends the
// process with status 1).
class grpcLogger {
 public:
  explicit grpcLogger(std::shared_ptr<Logger> logger);

  void Info(std::string_view msg, const Caller& caller = {}) const;
  void Warning(std::string_view msg, const Caller& caller = {}) const;
  void Error(std::string_view msg, const Caller& caller = {}) const;
  void Fatal(std::string_view msg, const Caller& caller = {}) const;
  // Whether debug entries are written; the verbosity asked for is ignored.
  bool V(int level) const;

 private:
  std::shared_ptr<Logger> checker_;
  std::shared_ptr<Logger> log_;
};

std::shared_ptr<grpcLogger> ToGRPCLogger(std::shared_ptr<Logger> logger);

// Installs the holder as the gRPC runtime's log function and the message
// library's log handler, its target discarding everything until the first
// RedirectGRPCLog. Idempotent.
void Install();

// Points the gRPC runtime's log at a logger named "grpc" derived from
// `logger`, with stack traces at fatal level (installs the holder if needed).
void RedirectGRPCLog(const std::shared_ptr<Logger>& logger);

// Forwards one line of the tool's own to the current target under the read
// lock, the way the runtime's log function does, its controls escaped
// (EscapedControls) as the runtime's lines have theirs.
void Forward(Level level, std::string_view msg, const Caller& caller = {});

}  // namespace api::log::grpcbridge
