#include "pkg/timeutil/duration.h"

#include <algorithm>
#include <fmt/format.h>

#include "pkg/strutil/quoting_error.h"

namespace pkg::timeutil {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::strutil::QuotedInput;
using pkg::strutil::QuotingErrorf;

namespace {

constexpr uint64_t kLimit = uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The units a duration may use, as the errors list them.
constexpr char kUnits[] = "(ns, us, ms, s, m or h)";

Error Invalid(std::string_view orig) { return QuotingErrorf("invalid duration {}", QuotedInput(orig)); }

// Consumes leading digits; false on overflow past 2^63, beyond any duration.
bool LeadingInt(std::string_view& s, uint64_t* x) {
  size_t i = 0;
  *x = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    if (*x > kLimit / 10) return false;
    *x = *x * 10 + static_cast<uint64_t>(s[i] - '0');
    if (*x > kLimit) return false;
  }
  s.remove_prefix(i);
  return true;
}

// The nanoseconds of the fraction `digits` (those after the point) of one
// `unit`, truncated. Read from the last digit to the first, each step keeps
// the whole part of (digit * unit + carried) / 10, which the whole part of
// the exact product does not change: no digit is lost and nothing rounds.
uint64_t FractionNanos(std::string_view digits, uint64_t unit) {
  uint64_t carried = 0;
  for (size_t i = digits.size(); i-- > 0;) carried = (static_cast<uint64_t>(digits[i] - '0') * unit + carried) / 10;
  return carried;
}

bool UnitNanos(std::string_view u, uint64_t* out) {
  static constexpr std::pair<std::string_view, uint64_t> kUnits[] = {
      {"ns", 1},
      {"us", 1000},
      {"\u00b5s", 1000},  // micro sign
      {"\u03bcs", 1000},  // Greek small letter mu
      {"ms", 1000000},
      {"s", 1000000000},
      {"m", 60ull * 1000000000},
      {"h", 3600ull * 1000000000},
  };
  for (const auto& [name, ns] : kUnits) {
    if (name == u) {
      *out = ns;
      return true;
    }
  }
  return false;
}

// Writes v's low `prec` digits as a fraction (trailing zeros and a zero
// fraction dropped) in front of `out`, and returns v without them.
uint64_t PrependFraction(std::string& out, uint64_t v, int prec) {
  std::string digits;
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    uint64_t digit = v % 10;
    print = print || digit != 0;
    if (print) digits.insert(digits.begin(), static_cast<char>('0' + digit));
    v /= 10;
  }
  if (print) out.insert(0, "." + digits);
  return v;
}

}  // namespace

// A duration whose digits are well formed but whose value passes 2^63-1 ns.
Error DurationOutOfRange(std::string_view orig) {
  return QuotingErrorf("invalid duration {}: value out of range", QuotedInput(orig));
}

Result<int64_t> ParseDuration(std::string_view orig) {
  std::string_view s = orig;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return int64_t{0};
  if (s.empty()) return Invalid(orig);
  // The whole nanoseconds so far: each number's count of its unit and the
  // truncated nanoseconds of its fraction, at most 2^63 after each one.
  unsigned __int128 d = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return Invalid(orig);
    size_t before = s.size();
    uint64_t v;
    if (!LeadingInt(s, &v)) return DurationOutOfRange(orig);
    bool pre = before != s.size();
    std::string_view fraction;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t digits = 0;
      while (digits < s.size() && IsDigit(s[digits])) ++digits;
      fraction = s.substr(0, digits);
      s.remove_prefix(digits);
    }
    if (!pre && fraction.empty()) return Invalid(orig);
    size_t i = 0;
    while (i < s.size() && s[i] != '.' && !IsDigit(s[i])) ++i;
    if (i == 0) return QuotingErrorf("invalid duration {}: a number without a unit {}", QuotedInput(orig), kUnits);
    std::string_view u = s.substr(0, i);
    s.remove_prefix(i);
    uint64_t unit;
    if (!UnitNanos(u, &unit)) {
      return QuotingErrorf("invalid duration {}: {} is not a unit {}", QuotedInput(orig), QuotedInput(u), kUnits);
    }
    d += static_cast<unsigned __int128>(v) * unit + FractionNanos(fraction, unit);
    if (d > kLimit) return DurationOutOfRange(orig);
  }
  const auto total = static_cast<uint64_t>(d);
  if (neg) return static_cast<int64_t>(~total + 1);
  if (total > kLimit - 1) return DurationOutOfRange(orig);
  return static_cast<int64_t>(total);
}

std::string FormatDuration(int64_t nanoseconds) {
  const bool neg = nanoseconds < 0;
  uint64_t u = static_cast<uint64_t>(nanoseconds);
  if (neg) u = ~u + 1;
  std::string out;
  if (u < 1000000000) {
    if (u == 0) return "0s";
    int prec;
    std::string unit;
    if (u < 1000) {
      prec = 0;
      unit = "ns";
    } else if (u < 1000000) {
      prec = 3;
      unit = "\u00b5s";
    } else {
      prec = 6;
      unit = "ms";
    }
    out = unit;
    u = PrependFraction(out, u, prec);
    out.insert(0, std::to_string(u));
  } else {
    out = "s";
    u = PrependFraction(out, u, 9);
    out.insert(0, std::to_string(u % 60));
    u /= 60;
    if (u > 0) {
      out.insert(0, std::to_string(u % 60) + "m");
      u /= 60;
      if (u > 0) out.insert(0, std::to_string(u) + "h");
    }
  }
  if (neg) out.insert(0, "-");
  return out;
}

}  // namespace pkg::timeutil
