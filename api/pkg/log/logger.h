// The structured logger: a named, immutable front over one core. Adding
// fields or a name makes a new logger; loggers are safe to share.
//
//   logger->Debug("Starting CLI", {api::log::String("version", v)});
//   auto grpc = logger->Named("grpc");
#pragma once

#include <initializer_list>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "api/pkg/log/core.h"
#include "api/pkg/log/field.h"
#include "api/pkg/log/level.h"
#include "pkg/ioutil2/writer.h"

namespace api::log {

class Logger {
 public:
  struct Options {
    // Record the calling line of each entry.
    bool add_caller = false;
    // Entries at or above this level carry a stack trace.
    Level stack_level = Level::kNone;
    // Development mode: dpanic entries abort the process.
    bool development = false;
    // Where the logger's own write failures go; missing means standard error.
    std::shared_ptr<pkg::ioutil2::Writer> error_output;
  };

  explicit Logger(std::shared_ptr<Core> core) : Logger(std::move(core), Options{}) {}
  Logger(std::shared_ptr<Core> core, Options options);

  // A logger whose name is this name and `name` joined by ".".
  std::shared_ptr<Logger> Named(std::string_view name) const;
  // A logger whose entries also carry `fields`.
  std::shared_ptr<Logger> With(std::span<const Field> fields) const;
  std::shared_ptr<Logger> With(std::initializer_list<Field> fields) const {
    return With(std::span<const Field>(fields.begin(), fields.size()));
  }
  std::shared_ptr<Logger> WithStackLevel(Level level) const;
  std::shared_ptr<Logger> WithErrorOutput(std::shared_ptr<pkg::ioutil2::Writer> out) const;

  bool Enabled(Level level) const { return core_->Enabled(level); }

  using Loc = std::source_location;
  // Each level takes a braced list of fields or any contiguous sequence
  // (such as a Fields vector); a disabled level formats nothing. The panic
  // and fatal levels end the process even when their entry is not written.
  void Debug(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kDebug)) Write(Level::kDebug, msg, {fields.begin(), fields.size()}, loc);
  }
  void Debug(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kDebug)) Write(Level::kDebug, msg, fields, loc);
  }
  void Info(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kInfo)) Write(Level::kInfo, msg, {fields.begin(), fields.size()}, loc);
  }
  void Info(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kInfo)) Write(Level::kInfo, msg, fields, loc);
  }
  void Warn(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kWarn)) Write(Level::kWarn, msg, {fields.begin(), fields.size()}, loc);
  }
  void Warn(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kWarn)) Write(Level::kWarn, msg, fields, loc);
  }
  void Error(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kError)) Write(Level::kError, msg, {fields.begin(), fields.size()}, loc);
  }
  void Error(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    if (core_->Enabled(Level::kError)) Write(Level::kError, msg, fields, loc);
  }
  // In development mode the process aborts after the entry.
  void DPanic(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    Write(Level::kDPanic, msg, {fields.begin(), fields.size()}, loc);
  }
  void DPanic(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    Write(Level::kDPanic, msg, fields, loc);
  }
  // Writes the entry, then aborts the process.
  void Panic(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    Write(Level::kPanic, msg, {fields.begin(), fields.size()}, loc);
  }
  void Panic(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    Write(Level::kPanic, msg, fields, loc);
  }
  // Writes the entry, then ends the process with status 1.
  void Fatal(std::string_view msg, std::initializer_list<Field> fields = {}, Loc loc = Loc::current()) const {
    Write(Level::kFatal, msg, {fields.begin(), fields.size()}, loc);
  }
  void Fatal(std::string_view msg, std::span<const Field> fields, Loc loc = Loc::current()) const {
    Write(Level::kFatal, msg, fields, loc);
  }

  // Logs with an explicit calling line, for bridges that know their caller.
  void Log(Level level, std::string_view msg, std::span<const Field> fields, const Caller& caller) const;

  fendral::errors::Error Sync() const { return core_->Sync(); }

  const std::shared_ptr<Core>& core() const { return core_; }
  const std::string& name() const { return name_; }
  const Options& options() const { return options_; }

 private:
  void Write(Level level, std::string_view msg, std::span<const Field> fields, const Loc& loc) const;
  void WriteEntry(Entry entry, std::span<const Field> fields) const;
  // Ends the process as the panic and fatal levels require.
  void Terminate(Level level) const;

  std::shared_ptr<Core> core_;
  Options options_;
  std::string name_;
};

// A logger that writes nothing.
std::shared_ptr<Logger> NewNop();

// The process-wide default logger (a no-op logger until replaced).
std::shared_ptr<Logger> L();
// Makes `logger` the process-wide default logger.
void ReplaceGlobalLogger(std::shared_ptr<Logger> logger);

}  // namespace api::log
