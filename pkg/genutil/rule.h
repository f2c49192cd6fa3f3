// The bound texts of the schemas' validation options ("<=1000", "1-1000",
// "-1-86400", "0,5,20", "1m-10m", "=1") parsed once into checks with their
// violation texts.
//
//   Rule r = Rule::Parse("1-1000", Rule::Unit::kPlain);
//   if (!r.Holds(Number::Int(n))) violations.Add(step, r.Message("Number of elements"));
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pkg::genutil {

// A value or bound: exact for every 64-bit integer, signed or not, and
// compared as a decimal otherwise.
struct Number {
  bool integral = true;
  __int128 i = 0;
  long double d = 0;

  static Number Int(__int128 v) { return {true, v, static_cast<long double>(v)}; }
  static Number Float(long double v) { return {false, 0, v}; }
};

class Rule {
 public:
  enum class Kind { kNone, kAtMost, kAtLeast, kMore, kLess, kRange, kExact, kList };
  // Durations carry a unit behind every number and are kept in seconds.
  enum class Unit { kPlain, kSeconds };

  // Aborts on a text that is no rule, naming `where` (the field that carries
  // it): the schemas are part of the program.
  static Rule Parse(std::string_view text, Unit unit, std::string_view where = {});

  bool empty() const { return kind_ == Kind::kNone; }
  // Whether the value meets the rule. A NaN compares neither below nor above
  // a bound: it passes the inclusive forms (at most, at least, a range) and
  // fails the strict ones and exact values.
  bool Holds(const Number& value) const;
  // The violation text, e.g. "Length must be in the range of 1 to 100" for
  // the subject "Length".
  std::string Message(std::string_view subject) const;

 private:
  struct Bound {
    Number number;
    std::string text;  // as printed in messages
  };
  static Bound ParseBound(std::string_view text, Unit unit, std::string_view whole, std::string_view where);

  Kind kind_ = Kind::kNone;
  std::vector<Bound> bounds_;
};

}  // namespace pkg::genutil
