/*
 * Turns a list of option functions into a logger. Each option captures its argument and writes it
 * into a shared struct when BuildLogger runs it, so the last one wins for a single setting, while
 * sinks add up. BuildLogger then makes the encoder, opens the sinks, joins their writers and puts
 * the cores on top. The encoder comes before the sinks, so an unknown format fails with no sink
 * opened.
 */
#include "api/pkg/log/config/config.h"

#include "api/pkg/log/core.h"
#include "api/pkg/log/errorlogjson/errorlogjson.h"
#include "api/pkg/log/logcore/logcore.h"
#include "fendral/errors/wrapper.h"

namespace api::log::config {

Option Encoder(std::shared_ptr<const api::log::Encoder> encoder) {
  // Copies the pointer rather than moving it out, so the same Option can be applied more than
  // once.
  return [encoder = std::move(encoder)](options& o) { o.encoder = encoder; };
}
Option Level(api::log::Level level) {
  return [level](options& o) { o.level = level; };
}
Option Sink(std::shared_ptr<sink::Sink> s) {
  return [s = std::move(s)](options& o) { o.sinks.push_back(s); };
}
Option WriterSink(std::string path, std::shared_ptr<pkg::ioutil2::Writer> writer) {
  return Sink(sink::Writer(std::move(path), std::move(writer)));
}
Option StderrSink() { return Sink(sink::Stderr()); }
Option Format(std::string format) {
  return [format = std::move(format)](options& o) { o.format = format; };
}
Option EncoderSettings(api::log::EncoderConfig config) {
  return [config = std::move(config)](options& o) { o.encoder_config = config; };
}
Option StackLevel(api::log::Level level) {
  return [level](options& o) { o.stack_level = level; };
}
Option Development(bool development) {
  return [development](options& o) { o.development = development; };
}
Option DisableCaller(bool disable) {
  return [disable](options& o) { o.disable_caller = disable; };
}
Option AddUnixtime(bool add) {
  return [add](options& o) { o.add_unixtime = add; };
}
Option ErrorOutput(std::shared_ptr<pkg::ioutil2::Writer> out) {
  return [out = std::move(out)](options& o) { o.error_output = out; };
}

namespace {

fendral::errors::Result<std::unique_ptr<api::log::Encoder>> MakeEncoder(const options& o) {
  // The caller's encoder is const and shared; the clone gives this logger one of its own to wrap
  // or change.
  if (o.encoder) return o.encoder->Clone();
  api::log::EncoderConfig cfg = o.encoder_config ? *o.encoder_config : logcore::DefaultEncoderConfig();
  if (o.format == "json") return NewJSONEncoder(std::move(cfg));
  if (o.format == "console") {
    // Fills in a tab only when no separator was set.
    if (cfg.console_separator.empty()) cfg.console_separator = "\t";
    return NewConsoleEncoder(std::move(cfg));
  }
  // Takes no settings, so encoder_config has no effect on this format.
  if (o.format == "error_log_json") return errorlogjson::NewErrorLogJSONEncoder();
  return fendral::errors::New("Unknown log format", {String("log_format", o.format)});
}

}  // namespace

fendral::errors::Result<std::shared_ptr<Logger>> BuildLogger(const std::vector<Option>& opts) {
  options o;
  for (const auto& opt : opts) opt(o);
  if (o.sinks.empty()) StderrSink()(o);

  ORU_ASSIGN_OR_RETURN(std::unique_ptr<api::log::Encoder> encoder, MakeEncoder(o));
  if (o.add_unixtime) encoder = logcore::AddUnixtime(std::move(encoder));

  std::vector<std::shared_ptr<pkg::ioutil2::Writer>> targets;
  std::vector<std::function<void()>> closers;
  for (const auto& s : o.sinks) {
    auto built = s->Build();
    if (!built.ok()) {
      // Closes the sinks opened before the failing one, in the order they were opened.
      for (const auto& close : closers) close();
      return fendral::errors::WithMessage(built.error(), "failed to open log sink", {String("path", s->Path())});
    }
    targets.push_back(built->writer);
    // The function may be empty, and calling an empty std::function throws, so only a real one is
    // kept.
    if (built->close) closers.push_back(built->close);
  }

  Logger::Options lo;
  lo.add_caller = !o.disable_caller;
  lo.development = o.development;
  lo.stack_level = o.stack_level;
  lo.error_output = o.error_output;

  std::shared_ptr<pkg::ioutil2::Writer> out =
      targets.size() == 1 ? targets[0] : std::make_shared<FanOutWriter>(std::move(targets));
  // A writer that already locks is not wrapped again. The lock goes around the fan-out, not inside
  // it, so several targets get concurrent entries in the same order.
  if (!dynamic_cast<LockedWriter*>(out.get())) out = std::make_shared<LockedWriter>(std::move(out));

  auto core = logcore::NewFlattenErrFieldsCore(logcore::NewCore(o.level, std::move(encoder), std::move(out)));
  return std::make_shared<Logger>(std::move(core), std::move(lo));
}

}  // namespace api::log::config
