#include "pkg/protojson/number_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace pkg::protojson {

namespace {

using Notation = DocValue::Notation;

// An exponent beyond this is as good as infinite: no text the tool reads
// holds that many digits to make up for it.
constexpr int64_t kExponentCap = int64_t{1} << 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The pieces of a decimal number's text: its sign, the digits before and
// after the point, and the exponent (saturated at kExponentCap); `valid`
// false for a text of another form.
struct Decimal {
  bool valid = false;
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  int64_t exponent = 0;
};

Decimal SplitDecimal(std::string_view s) {
  Decimal d;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  const auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return s.substr(from, i - from);
  };
  d.whole = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    d.fraction = digits();
  }
  if (d.whole.empty() && d.fraction.empty()) return d;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    const std::string_view e = digits();
    if (e.empty()) return d;
    for (char c : e) d.exponent = std::min(kExponentCap, d.exponent * 10 + (c - '0'));
    if (minus) d.exponent = -d.exponent;
  }
  d.valid = i == s.size();
  return d;
}

// Adds a digit to a magnitude; false when it would pass 2^64 - 1.
bool Push(uint64_t* magnitude, uint64_t base, uint64_t digit) {
  if (*magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
  *magnitude = *magnitude * base + digit;
  return true;
}

ExactInteger DecimalInteger(std::string_view text) {
  const Decimal d = SplitDecimal(text);
  ExactInteger n;
  if (!d.valid) return n;
  // The digits before and after the point as one run, whose significant
  // part is [first, last].
  const size_t count = d.whole.size() + d.fraction.size();
  const auto digit = [&](size_t k) { return k < d.whole.size() ? d.whole[k] : d.fraction[k - d.whole.size()]; };
  size_t first = 0;
  while (first < count && digit(first) == '0') ++first;
  n.whole = true;
  if (first == count) return n;  // 0, whatever its sign and exponent
  n.negative = d.negative;
  size_t last = count - 1;
  while (digit(last) == '0') --last;
  // The value is the significant digits times 10 to this power.
  const int64_t scale = d.exponent - static_cast<int64_t>(d.fraction.size()) + static_cast<int64_t>(count - 1 - last);
  if (scale < 0) {
    n.whole = false;
    return n;
  }
  if (scale + static_cast<int64_t>(last - first + 1) > 20) {
    n.beyond = true;
    return n;
  }
  for (size_t k = first; k <= last && !n.beyond; ++k) n.beyond = !Push(&n.magnitude, 10, digit(k) - '0');
  for (int64_t k = 0; k < scale && !n.beyond; ++k) n.beyond = !Push(&n.magnitude, 10, 0);
  return n;
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The digits of a YAML octal or hexadecimal integer, after its sign and
// prefix ("0o", "0x", or the leading "0" of an octal one).
std::string_view RadixDigits(std::string_view text, Notation notation, bool* negative) {
  *negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.starts_with("0o") || text.starts_with("0x")) return text.substr(2);
  return notation == Notation::kOctal && !text.empty() ? text.substr(1) : text;
}

// A decimal text of at most 15 digits and no fraction or exponent, which a
// double holds exactly: its value, as the library would read it, without
// the library. A large payload is a great many such numbers.
std::optional<double> ShortWholeNumber(std::string_view text) {
  constexpr size_t kExactDigits = 15;
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > kExactDigits) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  const auto magnitude = static_cast<double>(value);
  return negative ? -magnitude : magnitude;
}

}  // namespace

bool IsDecimalNumber(std::string_view text) { return SplitDecimal(text).valid; }

ExactInteger IntegerOfNumber(std::string_view text, Notation notation) {
  if (notation == Notation::kDecimal) return DecimalInteger(text);
  ExactInteger n;
  if (notation != Notation::kOctal && notation != Notation::kHex) return n;
  bool negative = false;
  const uint64_t base = notation == Notation::kHex ? 16 : 8;
  n.whole = true;
  for (char c : RadixDigits(text, notation, &negative)) {
    if (!n.beyond) n.beyond = !Push(&n.magnitude, base, DigitValue(c));
  }
  n.negative = negative && (n.magnitude != 0 || n.beyond);
  return n;
}

double DoubleOfNumber(std::string_view text, Notation notation) {
  switch (notation) {
    case Notation::kInfinity:
      return std::numeric_limits<double>::infinity();
    case Notation::kMinusInfinity:
      return -std::numeric_limits<double>::infinity();
    case Notation::kNaN:
      return std::numeric_limits<double>::quiet_NaN();
    case Notation::kDecimal:
      if (std::optional<double> whole = ShortWholeNumber(text)) return *whole;
      return std::strtod(std::string(text).c_str(), nullptr);
    case Notation::kOctal:
    case Notation::kHex:
      break;
  }
  bool negative = false;
  const std::string_view digits = RadixDigits(text, notation, &negative);
  if (notation == Notation::kHex) {
    // The library rounds a hexadecimal text to the nearest double exactly.
    const double v = std::strtod(("0x" + std::string(digits)).c_str(), nullptr);
    return negative ? -v : v;
  }
  const ExactInteger n = IntegerOfNumber(text, notation);
  if (!n.beyond) return negative ? -static_cast<double>(n.magnitude) : static_cast<double>(n.magnitude);
  double v = 0;
  for (char c : digits) v = v * 8 + DigitValue(c);
  return negative ? -v : v;
}

}  // namespace pkg::protojson
