// Integer parsing with Go's strconv rules and error texts, for flag values
// whose users type Go-style numbers: base 0 takes 0x/0o/0b and leading-0
// prefixes and underscores between digits ("strconv.ParseInt: parsing \"x\": invalid syntax").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::strutil {

// `base` is 0 (prefix decides) or 2..36; `bits` is 8..64.
fendral::errors::Result<int64_t> ParseInt(std::string_view text, int base, int bits);
fendral::errors::Result<uint64_t> ParseUint(std::string_view text, int base, int bits);

// The texts of strconv's errors: "strconv.<fn>: parsing <quoted text>: invalid syntax"
// and "...: value out of range".
fendral::errors::Error NumSyntaxError(std::string_view fn, std::string_view text);
fendral::errors::Error NumRangeError(std::string_view fn, std::string_view text);

// Go's strconv.FormatFloat(v, 'g', -1, bits): the shortest text that reads
// back as v, in exponent form for exponents below -4 or from 6 up
// ("0.5", "100000", "1e+06", "1.5e-05", "+Inf", "NaN").
std::string FormatFloat(double v, int bits = 64);

// Go's strconv.ParseBool and ParseFloat (64 bits), with their error texts.
fendral::errors::Result<bool> ParseBool(const std::string& text);
fendral::errors::Result<double> ParseFloat(const std::string& text);

}  // namespace pkg::strutil
