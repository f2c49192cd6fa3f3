// The value of a number read from its text as a document writes it, exactly,
// never through a double: whether it is an integer and which one, so that a
// field of an integer type takes "1e3" and "9007199254740993.0" as the
// integers they are and refuses "4503599627370497.5" and "1e-400".
//
//   const ExactInteger n = IntegerOfNumber("-1.5e1", DocValue::Notation::kDecimal);  // -15
#pragma once

#include <cstdint>
#include <string_view>

#include "pkg/protojson/document.h"

namespace pkg::protojson {

struct ExactInteger {
  bool whole = false;      // an integer exactly; false for a fraction, an infinity or NaN
  bool negative = false;   // below 0 (never for 0 itself, "-0" included)
  bool beyond = false;     // a whole number whose magnitude is past 2^64 - 1
  uint64_t magnitude = 0;  // its magnitude, when whole and not beyond
};

// The integer a number's text stands for, in the notation it is written in
// (DocValue::Notation): digits of any count and an exponent of any size, read
// in one pass over the text.
ExactInteger IntegerOfNumber(std::string_view text, DocValue::Notation notation);

// The number as a double holds it: the nearest double, an infinity past a
// double's range; YAML's infinities and NaN as themselves.
double DoubleOfNumber(std::string_view text, DocValue::Notation notation);

// Whether a text is a decimal number as YAML writes an integer or a float
// (DocValue::Notation::kDecimal), of any size.
bool IsDecimalNumber(std::string_view text);

}  // namespace pkg::protojson
