// One log entry as an encoder sees it: level, time, logger name, message,
// the calling line and, for chosen levels, the stack.
#pragma once

#include <string>

#include "fendral/log/field.h"
#include "fendral/log/level.h"

namespace fendral::log {

struct Caller {
  bool defined = false;
  std::string file;
  int line = 0;
  std::string function;
};

struct Entry {
  Level level = Level::kInfo;
  TimePoint time;
  std::string logger_name;
  std::string message;
  Caller caller;
  std::string stack;
};

}  // namespace fendral::log
