// Formats times by example layouts: a layout writes one fixed moment,
// Monday 2 January 2006 15:04:05 at offset -0700, and each element of it
// stands for that part of the time ("15:04:05.000000", "2006-01-02T15:04:05.999999Z0700").
//
//   FormatTime(now, "15:04:05.000000")  // "09:05:07.000120", local time
#pragma once

#include <string>
#include <string_view>

#include "api/pkg/log/field.h"

namespace api::log {

// Writes `t` in `layout`, in local time or, with `utc`, in UTC. Supported
// elements: 2006 06 01 1 Jan January 02 2 _2 002 15 03 3 04 4 05 5 PM pm
// Mon Monday MST, the zone forms -0700 -07:00 -07 Z0700 Z07:00 Z07, and
// fractions .000 / .999 (or with a comma). Everything else is copied.
std::string FormatTime(TimePoint t, std::string_view layout, bool utc = false);

}  // namespace api::log
