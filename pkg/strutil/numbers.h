// Number parsing and formatting for flag and spec values: base 0 takes
// 0x/0o/0b and leading-0 prefixes and underscores between digits; errors
// name the text, the kind of value wanted and the cause, e.g.
// `cannot parse "12ab" as an integer: invalid syntax` (or value out of range).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::strutil {

// `base` is 0 (prefix decides) or 2..36; `bits` is 8..64.
fendral::errors::Result<int64_t> ParseInt(std::string_view text, int base, int bits);
fendral::errors::Result<uint64_t> ParseUint(std::string_view text, int base, int bits);

// The errors of the parsers above, for callers that check a number's form
// or range themselves: `kind` names the wanted value ("an integer"), `text`
// the rejected one.
fendral::errors::Error NumSyntaxError(std::string_view kind, std::string_view text);
fendral::errors::Error NumRangeError(std::string_view kind, std::string_view text);
// Whether `err`, from one of the parsers above, is a range error.
bool IsNumRangeError(const fendral::errors::Error& err);

// The shortest text that reads back as v (as a float of `bits` bits), in
// exponent form for exponents below -4 or from 6 up
// ("0.5", "100000", "1e+06", "1.5e-05", "+Inf", "NaN").
std::string FormatFloat(double v, int bits = 64);

// A boolean (1, t, T, TRUE, true, True and their false forms) and a 64-bit
// float, with errors as above. A float is an optional sign, then a decimal
// number with an optional fraction and exponent (1.5e3), a hexadecimal one
// with its binary exponent (0x1.8p1; 0x10 alone is no number), or inf,
// infinity or nan in any case; no underscores, no blanks. A value beyond the
// float's range fails with the range error.
fendral::errors::Result<bool> ParseBool(const std::string& text);
fendral::errors::Result<double> ParseFloat(const std::string& text);

}  // namespace pkg::strutil
