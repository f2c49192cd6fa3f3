// Log levels and their names. Entries below a logger's level are dropped
// before anything is formatted.
#pragma once

#include <string_view>

namespace fendral::log {

enum class Level : int {
  kDebug = -1,
  kInfo = 0,
  kWarn = 1,
  kError = 2,
  kDPanic = 3,
  kPanic = 4,
  kFatal = 5,
  // Above every level: "never".
  kNone = 6,
};

// "debug", "info", "warn", "error", "dpanic", "panic", "fatal".
std::string_view LevelName(Level level);
// The same in capitals: "DEBUG", "INFO", ...
std::string_view CapitalLevelName(Level level);

}  // namespace fendral::log
