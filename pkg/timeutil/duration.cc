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

// Consumes leading digits; false on overflow past 2^63.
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

// Consumes fraction digits, keeping those that fit; `scale` is 10^kept.
void LeadingFraction(std::string_view& s, uint64_t* x, double* scale) {
  size_t i = 0;
  *x = 0;
  *scale = 1;
  bool overflow = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    if (overflow) continue;
    if (*x > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    uint64_t y = *x * 10 + static_cast<uint64_t>(s[i] - '0');
    if (y > kLimit) {
      overflow = true;
      continue;
    }
    *x = y;
    *scale *= 10;
  }
  s.remove_prefix(i);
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
  uint64_t d = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return Invalid(orig);
    size_t before = s.size();
    uint64_t v;
    if (!LeadingInt(s, &v)) return DurationOutOfRange(orig);
    bool pre = before != s.size();
    bool post = false;
    uint64_t f = 0;
    double scale = 1;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t pl = s.size();
      LeadingFraction(s, &f, &scale);
      post = pl != s.size();
    }
    if (!pre && !post) return Invalid(orig);
    size_t i = 0;
    while (i < s.size() && s[i] != '.' && !IsDigit(s[i])) ++i;
    if (i == 0) return QuotingErrorf("invalid duration {}: a number without a unit {}", QuotedInput(orig), kUnits);
    std::string_view u = s.substr(0, i);
    s.remove_prefix(i);
    uint64_t unit;
    if (!UnitNanos(u, &unit)) {
      return QuotingErrorf("invalid duration {}: {} is not a unit {}", QuotedInput(orig), QuotedInput(u), kUnits);
    }
    if (v > kLimit / unit) return DurationOutOfRange(orig);
    v *= unit;
    if (f > 0) {
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kLimit) return DurationOutOfRange(orig);
    }
    d += v;
    if (d > kLimit) return DurationOutOfRange(orig);
  }
  if (neg) return static_cast<int64_t>(~d + 1);
  if (d > kLimit - 1) return DurationOutOfRange(orig);
  return static_cast<int64_t>(d);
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
