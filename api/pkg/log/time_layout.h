// Formats times by layouts of percent directives: "%H:%M:%S.%6f" gives the
// time of day with six fraction digits ("09:05:07.000120").
//
//   FormatTime(now, "%Y-%m-%d %H:%M:%S")  // "2024-03-12 09:05:07", local time
#pragma once

#include <string>
#include <string_view>

#include "api/pkg/log/field.h"

namespace api::log {

// Writes `t` in `layout`, in local time or, with `utc`, in UTC. Directives:
// %Y the year in four digits; %m, %d, %H, %M, %S the month, day, hour,
// minute and second in two; %Nf the first N (1 to 9, default 9) digits of
// the fraction of a second; %NF the same digits after a point with trailing
// zeros dropped, and nothing at all for a whole second; %z the offset from
// UTC as +hhmm or -hhmm, %Z the same but "Z" for a zero offset; %A the
// zone's abbreviation ("UTC", "CET"); %% a percent sign. Everything else,
// an unknown directive included, is copied.
std::string FormatTime(TimePoint t, std::string_view layout, bool utc = false);

}  // namespace api::log
