// The cloud-log reader that log commands share: it binds the common flags
// (--limit, --since, --until, --follow, --levels, --filter,
// --max-response-size), reads the entries of a selection page by page from
// the log-reading service, prints pages as they come where that helps, can
// follow a log as it grows, and renders entries as text lines.
//
//   struct Logs : BindRunner {
//     logging::LogsListCmd logs;
//     void BindFlags(FlagSet& fs) override { logs.BindFlags(fs); }
//     ... return logs.ListLog(ctx, deps, [&]() -> Result<logging::Selection> { return selection; });
//   };
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/cmdcommon/logging.h"
#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"

namespace cli::logging {

using fendral::errors::Result;

// --limit left at this value means the user set none.
inline constexpr int64_t kUnsetLimit = int64_t{1} << 32;
inline constexpr int64_t kDefaultMaxResponseSize = 3670016;
// The service's bound on a page.
inline constexpr int64_t kMaxPageSize = 1000;

// A selection to read, or null to keep the one in use.
using Selection = std::shared_ptr<const cmdcommon::LoggingData>;
// Called once before the first read and, when following, before every
// later read; an error ends the command.
using SelectionSource = std::function<Result<Selection>()>;

class LogsListCmd {
 public:
  // Binds the reader's flags in their usual order and keeps the set to ask
  // which of them were given.
  void BindFlags(pkg::cmdline::FlagSet& fs);

  // Reads the selection's entries: the list to print in the profile's format,
  // or nothing when following (which runs until the context ends or the
  // user presses Ctrl-C). Reading is forward from --since when only --since
  // is given, else backward from --until or the newest entry; forward
  // reading in text or yaml prints pages as they arrive. Never more entries
  // than --limit are printed or returned.
  Result<encoder::Value> ListLog(const framework::Context& ctx, framework::Deps& deps, const SelectionSource& source);

  int64_t Limit = kUnsetLimit;
  std::string Filter;
  int64_t MaxResponseSize = kDefaultMaxResponseSize;

 private:
  Result<encoder::Value> Follow(const framework::Context& ctx, framework::Deps& deps, const SelectionSource& source,
                                Selection selection);

  std::optional<google::protobuf::Timestamp> since_;
  std::optional<google::protobuf::Timestamp> until_;
  std::vector<std::string> levels_;
  std::vector<int> proto_levels_;
  bool follow_ = false;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// The numbers of log level names, upper-cased first; a name that is no
// level is the user error `Unknown level: "<name>"`.
Result<std::vector<int>> ParseLevels(const std::vector<std::string>& names);

// The text of log entries, one line each: "<time> <level> <message>", the
// level right-aligned in five places and continuation lines of the message
// indented under its first character.
std::string FormatLogEntries(const std::vector<encoder::MessagePtr>& entries);

// Registers FormatLogEntries as the text form of lists of log entries
// (once; aborts when the type already has another).
void RegisterLogEntryTextEncoder();

}  // namespace cli::logging
