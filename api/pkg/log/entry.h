// The log entry under the logger's names (see fendral/log/entry.h).
#pragma once

#include "api/pkg/log/field.h"
#include "api/pkg/log/level.h"
#include "fendral/log/entry.h"

namespace api::log {

using fendral::log::Caller;
using fendral::log::Entry;

}  // namespace api::log
