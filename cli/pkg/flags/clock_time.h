// Times of day ("15:04:05") as flag values take them, and instants as they
// print them in RFC 3339; a parse failure names the expected part and the
// rest of the value where it was missing, e.g. `invalid time "9:3:00":
// two-digit minutes must stand at "3:00" (the form is HH:MM:SS)`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace cli::flags {

struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int nanos = 0;  // from a fraction after the seconds (".5" or ",5")
};

// H:MM:SS or HH:MM:SS, hour 0-23, minutes and seconds two digits each,
// optionally followed by a fraction of a second.
fendral::errors::Result<ClockTime> ParseClockTime(std::string_view text);

// RFC 3339 in UTC with the zone written as Z and whole seconds.
std::string FormatRFC3339UTC(int64_t seconds);

// The civil date of a count of days since 1970-01-01.
void CivilFromDays(int64_t days, int64_t* y, unsigned* m, unsigned* d);

}  // namespace cli::flags
