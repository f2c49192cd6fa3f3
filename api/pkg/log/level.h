// The log levels under the logger's names (see fendral/log/level.h).
#pragma once

#include "fendral/log/level.h"

namespace api::log {

using fendral::log::CapitalLevelName;
using fendral::log::Level;
using fendral::log::LevelName;

}  // namespace api::log
