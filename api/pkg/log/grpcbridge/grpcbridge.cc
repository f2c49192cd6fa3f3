#include "api/pkg/log/grpcbridge/grpcbridge.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

#include <mutex>
#include <shared_mutex>

#include "api/pkg/log/escaped.h"
#include "api/pkg/log/grpcbridge/runtime_line.h"

namespace api::log::grpcbridge {

namespace {

class globallyLockedLogger {
 public:
  std::shared_mutex mu;
  std::shared_ptr<grpcLogger> wrapped = ToGRPCLogger(NewNop());
};

globallyLockedLogger& Holder() {
  static auto* holder = new globallyLockedLogger();
  return *holder;
}

Caller CallerAt(const char* file, int line) {
  Caller caller;
  if (file != nullptr) {
    caller.defined = true;
    caller.file = file;
    caller.line = line;
  }
  return caller;
}

// Writes one line, as it is, to the current target under the read lock.
void ForwardShown(Level level, std::string_view msg, const Caller& caller) {
  auto& h = Holder();
  std::shared_lock lock(h.mu);
  switch (level) {
    case Level::kDebug:
    case Level::kInfo:
      h.wrapped->Info(msg, caller);
      break;
    case Level::kWarn:
      h.wrapped->Warning(msg, caller);
      break;
    case Level::kError:
    case Level::kDPanic:
    case Level::kPanic:
      h.wrapped->Error(msg, caller);
      break;
    case Level::kFatal:
    case Level::kNone:
      h.wrapped->Fatal(msg, caller);
      break;
  }
}

// The runtime's lines may hold call metadata and the bytes of messages: they
// are written as ShownRuntimeLine shows them.
void LogFunction(gpr_log_func_args* args) {
  Level level = Level::kDebug;
  if (args->severity == GPR_LOG_SEVERITY_ERROR) level = Level::kError;
  ForwardShown(level, ShownRuntimeLine(args->message != nullptr ? args->message : ""),
               CallerAt(args->file, args->line));
}

// A fatal line of the message library is followed by its own abort; it is
// written at error level, as the runtime's failed checks are.
void ProtobufLogHandler(google::protobuf::LogLevel severity, const char* file, int line, const std::string& message) {
  Level level = Level::kError;
  if (severity == google::protobuf::LOGLEVEL_INFO) level = Level::kDebug;
  if (severity == google::protobuf::LOGLEVEL_WARNING) level = Level::kWarn;
  Forward(level, message, CallerAt(file, line));
}

}  // namespace

grpcLogger::grpcLogger(std::shared_ptr<Logger> logger) : checker_(logger), log_(std::move(logger)) {}

void grpcLogger::Info(std::string_view msg, const Caller& caller) const { log_->Log(Level::kDebug, msg, {}, caller); }
void grpcLogger::Warning(std::string_view msg, const Caller& caller) const { log_->Log(Level::kWarn, msg, {}, caller); }
void grpcLogger::Error(std::string_view msg, const Caller& caller) const { log_->Log(Level::kError, msg, {}, caller); }
void grpcLogger::Fatal(std::string_view msg, const Caller& caller) const { log_->Log(Level::kFatal, msg, {}, caller); }
bool grpcLogger::V(int) const { return checker_->Enabled(Level::kDebug); }

std::shared_ptr<grpcLogger> ToGRPCLogger(std::shared_ptr<Logger> logger) {
  return std::make_shared<grpcLogger>(std::move(logger));
}

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    Holder();
    gpr_set_log_function(LogFunction);
    google::protobuf::SetLogHandler(ProtobufLogHandler);
  });
}

void RedirectGRPCLog(const std::shared_ptr<Logger>& logger) {
  Install();
  auto derived = ToGRPCLogger(logger->WithStackLevel(Level::kFatal)->Named("grpc"));
  // The runtime only formats lines at or above its verbosity: let debug lines
  // through exactly when the target would write them.
  gpr_set_log_verbosity(derived->V(2) ? GPR_LOG_SEVERITY_DEBUG : GPR_LOG_SEVERITY_ERROR);
  auto& h = Holder();
  std::unique_lock lock(h.mu);
  h.wrapped = std::move(derived);
}

void Forward(Level level, std::string_view msg, const Caller& caller) {
  ForwardShown(level, EscapedControls(msg), caller);
}

}  // namespace api::log::grpcbridge
