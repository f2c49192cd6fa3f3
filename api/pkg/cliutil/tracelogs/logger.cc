#include "api/pkg/cliutil/tracelogs/logger.h"

#include "api/pkg/log/config/config.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "api/pkg/log/time_layout.h"

namespace api::cliutil::tracelogs {

namespace log = api::log;

std::shared_ptr<log::Logger> CreateLogger(const LoggerParams& params, std::shared_ptr<pkg::ioutil2::Writer> out) {
  std::string layout = params.trace_log_time_layout.empty() ? kDefaultTraceLogTimeLayout : params.trace_log_time_layout;
  log::EncoderConfig cfg;
  cfg.message_key = "message";
  cfg.time_key = "time";
  cfg.name_key = "name";
  cfg.stacktrace_key = "args";
  cfg.time_encoder = [layout](log::TimePoint t) { return log::Primitive::Str(log::FormatTime(t, layout)); };
  cfg.duration_encoder = log::NanosDurationEncoder;
  std::shared_ptr<const log::Encoder> encoder;
  if (params.enable_structured_log_output) {
    encoder = log::NewJSONEncoder(std::move(cfg));
  } else {
    cfg.console_separator = "\t";
    encoder = log::NewConsoleEncoder(std::move(cfg));
  }
  auto built = log::config::BuildLogger({
      log::config::Encoder(std::move(encoder)),
      log::config::Level(log::Level::kDebug),
      log::config::WriterSink("stderr", std::move(out)),
      log::config::ErrorOutput(std::make_shared<pkg::ioutil2::DiscardWriter>()),
  });
  if (!built.ok()) {
    log::L()->Fatal("Logger create error", {log::Err(built.error())});
    return log::NewNop();
  }
  return std::move(built).value();
}

std::shared_ptr<log::Logger> NewLogger(const LoggerParams& params, std::shared_ptr<pkg::ioutil2::Writer> debug_writer,
                                       std::shared_ptr<pkg::ioutil2::Writer> trace_file) {
  auto file_logger = CreateLogger(params, std::move(trace_file));
  auto debug_logger = CreateLogger(params, std::move(debug_writer));
  log::grpcbridge::RedirectGRPCLog(params.debug_grpc ? debug_logger : file_logger);
  return params.debug ? debug_logger : file_logger;
}

}  // namespace api::cliutil::tracelogs
