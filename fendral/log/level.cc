/*
 * Maps levels to names held in string literals, so the returned views stay valid for the whole
 * run.
 */
#include "fendral/log/level.h"

namespace fendral::log {

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::kDebug: return "debug";
    case Level::kInfo: return "info";
    case Level::kWarn: return "warn";
    case Level::kError: return "error";
    case Level::kDPanic: return "dpanic";
    case Level::kPanic: return "panic";
    case Level::kFatal: return "fatal";
    // There is no default label, so compilers can warn about an unhandled level; kNone and values
    // outside the enum give "unknown".
    case Level::kNone: break;
  }
  return "unknown";
}

std::string_view CapitalLevelName(Level level) {
  switch (level) {
    case Level::kDebug: return "DEBUG";
    case Level::kInfo: return "INFO";
    case Level::kWarn: return "WARN";
    case Level::kError: return "ERROR";
    case Level::kDPanic: return "DPANIC";
    case Level::kPanic: return "PANIC";
    case Level::kFatal: return "FATAL";
    case Level::kNone: break;
  }
  return "UNKNOWN";
}

}  // namespace fendral::log
