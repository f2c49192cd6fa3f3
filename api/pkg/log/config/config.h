// Builds a logger from option functions: level, format or a ready encoder,
// and sinks.
//
//   auto logger = config::BuildLogger({config::Level(Level::kDebug), config::WriterSink("stderr", w)});
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logger.h"
#include "api/pkg/log/sink/sink.h"

namespace api::log::config {

// What the option functions fill in; BuildLogger reads it.
struct options {
  Level level = Level::kWarn;
  Level stack_level = Level::kNone;
  bool development = false;
  bool disable_caller = false;
  bool add_unixtime = false;
  // "console", "json" or "error_log_json".
  std::string format = "console";
  std::optional<EncoderConfig> encoder_config;
  // When set, format and encoder_config are ignored.
  std::shared_ptr<const Encoder> encoder;
  std::vector<std::shared_ptr<sink::Sink>> sinks;
  // Where the logger's own write failures go; missing means standard error.
  std::shared_ptr<pkg::ioutil2::Writer> error_output;
};

using Option = std::function<void(options&)>;

Option Encoder(std::shared_ptr<const api::log::Encoder> encoder);
Option Level(api::log::Level level);
Option Sink(std::shared_ptr<sink::Sink> sink);
Option WriterSink(std::string path, std::shared_ptr<pkg::ioutil2::Writer> writer);
Option StderrSink();
Option Format(std::string format);
Option EncoderSettings(api::log::EncoderConfig config);
Option StackLevel(api::log::Level level);
Option Development(bool development);
Option DisableCaller(bool disable);
Option AddUnixtime(bool add);
Option ErrorOutput(std::shared_ptr<pkg::ioutil2::Writer> out);

// Fails with "Unknown log format" (field log_format) for an unknown format,
// and with "failed to open log sink" (field path) around a sink's failure.
fendral::errors::Result<std::shared_ptr<Logger>> BuildLogger(const std::vector<Option>& opts);

}  // namespace api::log::config
