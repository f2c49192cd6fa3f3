/*
 * Builds entries and hands them to the core, then ends the process when the level demands it.
 * Deriving a logger copies this one and changes the copy, so existing holders are unaffected.
 * Write and Log are two ways into WriteEntry, which adds what both share: time, name, stack,
 * failure report and termination. The process-wide logger is a shared pointer guarded by a mutex.
 */
#include "api/pkg/log/logger.h"

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "api/pkg/log/escaped.h"
#include "api/pkg/log/time_layout.h"
#include "fendral/errors/stack.h"
#include "pkg/clock/clock.h"

namespace api::log {

Logger::Logger(std::shared_ptr<Core> core, Options options) : core_(std::move(core)), options_(std::move(options)) {}

std::shared_ptr<Logger> Logger::Named(std::string_view name) const {
  auto l = std::make_shared<Logger>(*this);
  // An empty name leaves the copy's name as it was, with no stray dot. Otherwise "a" followed by
  // "b" gives "a.b".
  if (name.empty()) return l;
  if (l->name_.empty()) {
    l->name_ = std::string(name);
  } else {
    l->name_ += ".";
    l->name_ += name;
  }
  return l;
}

std::shared_ptr<Logger> Logger::With(std::span<const Field> fields) const {
  auto l = std::make_shared<Logger>(*this);
  if (!fields.empty()) l->core_ = core_->With(fields);
  return l;
}

std::shared_ptr<Logger> Logger::WithStackLevel(Level level) const {
  auto l = std::make_shared<Logger>(*this);
  l->options_.stack_level = level;
  return l;
}

std::shared_ptr<Logger> Logger::WithErrorOutput(std::shared_ptr<pkg::ioutil2::Writer> out) const {
  auto l = std::make_shared<Logger>(*this);
  l->options_.error_output = std::move(out);
  return l;
}

void Logger::Write(Level level, std::string_view msg, std::span<const Field> fields, const Loc& loc) const {
  // The methods for debug to error test the level before calling, but DPanic, Panic and Fatal do
  // not, so they are filtered here. A disabled entry is dropped, yet its effect on the process
  // remains.
  if (level >= Level::kDPanic && !core_->Enabled(level)) {
    Terminate(level);
    return;
  }
  Entry e;
  e.level = level;
  // The message may carry a peer's text: its controls are escaped, so a line
  // ends where the tool ends it. The fields are left to the encoder, which
  // writes their texts as JSON strings. (A bridge's lines come through Log,
  // shown as their source's lines are.)
  e.message = EscapedControls(msg);
  if (options_.add_caller) {
    // The location is a default argument of the public methods, so it is evaluated where they are
    // called and names that line, not one in the logger.
    e.caller.defined = true;
    e.caller.file = loc.file_name();
    e.caller.line = static_cast<int>(loc.line());
    e.caller.function = loc.function_name();
  }
  WriteEntry(std::move(e), fields);
}

void Logger::Log(Level level, std::string_view msg, std::span<const Field> fields, const Caller& caller) const {
  // Callers reach this method directly with any level, so the test covers all of them.
  if (!core_->Enabled(level)) {
    Terminate(level);
    return;
  }
  Entry e;
  e.level = level;
  e.message = std::string(msg);
  if (options_.add_caller) e.caller = caller;
  WriteEntry(std::move(e), fields);
}

void Logger::WriteEntry(Entry e, std::span<const Field> fields) const {
  e.time = pkg::clock::SystemNow();
  e.logger_name = name_;
  if (e.level >= options_.stack_level) e.stack = fendral::errors::StackText(2);
  // A failed write is reported to the error output rather than logged again through the same core.
  // Control then still reaches Terminate, so a fatal entry ends the process even if it could not
  // be written.
  if (auto err = core_->Write(e, fields)) {
    const auto& out = options_.error_output ? options_.error_output : pkg::ioutil2::Stderr();
    (void)out->Write(fmt::format("cannot write the log entry of {}: {}\n",
                                 FormatTime(e.time, "%Y-%m-%d %H:%M:%S.%9f %z"), err->Text()));
    (void)out->Sync();
  }
  Terminate(e.level);
}

void Logger::Terminate(Level level) const {
  switch (level) {
    case Level::kDPanic:
      if (options_.development) std::abort();
      break;
    // Sync comes before abort, which runs no destructors or exit handlers that could flush output.
    // Its error is dropped because the process is ending.
    case Level::kPanic:
      (void)core_->Sync();
      std::abort();
    case Level::kFatal:
      (void)core_->Sync();
      std::exit(1);
    default:
      break;
  }
}

std::shared_ptr<Logger> NewNop() { return std::make_shared<Logger>(NewNopCore()); }

namespace {

struct GlobalLogger {
  std::mutex mu;
  // Starting with a no-op logger, and replacing null by one later, lets callers of L() use the
  // result without a null check.
  std::shared_ptr<Logger> logger = NewNop();
};

GlobalLogger& Global() {
  // Created on first use and never destroyed, so code that runs during static destruction, for
  // instance after the exit in Terminate, can still log.
  static auto* g = new GlobalLogger();
  return *g;
}

}  // namespace

std::shared_ptr<Logger> L() {
  auto& g = Global();
  std::lock_guard lock(g.mu);
  // Returns a copy of the pointer, which keeps the logger alive for the caller even if another
  // thread replaces it.
  return g.logger;
}

void ReplaceGlobalLogger(std::shared_ptr<Logger> logger) {
  auto& g = Global();
  std::lock_guard lock(g.mu);
  g.logger = logger ? std::move(logger) : NewNop();
}

}  // namespace api::log
