// Durations as text: an optional sign, then decimal numbers each with a unit (ns, us or µs,
// ms, s, m, h), as users type them in flags and specs
// ("300ms", "-1.5h", "2h45m") and as help and values print them ("1h30m0s").
//
//   ORU_ASSIGN_OR_RETURN(int64_t ns, ParseDuration("1.5s"));  // 1500000000
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::timeutil {

// A signed count of nanoseconds. Units: ns, us, µs, μs, ms, s, m, h; a bare
// "0" is zero. Errors read `invalid duration "x"`, `invalid duration "5":
// missing unit`, `invalid duration "1d": unknown unit "d"` and, past the
// largest count, `invalid duration "...": value out of range`.
fendral::errors::Result<int64_t> ParseDuration(std::string_view text);

// The error ParseDuration gives a text whose value does not fit, for a reader
// that takes a bare count of some unit beside the duration texts.
fendral::errors::Error DurationOutOfRange(std::string_view text);

// Hours, minutes and seconds with a fraction where needed ("1h30m0s", "2m0.5s",
// "0s"); under a second in ms, µs or ns ("1.5ms").
std::string FormatDuration(int64_t nanoseconds);

}  // namespace pkg::timeutil
