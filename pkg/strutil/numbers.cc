/*
 * Turns text into integers, booleans and doubles, and doubles into text; failures are quoting
 * errors that keep the rejected input as a piece of its own. ParseInt takes off the sign, shares
 * ParseUnsigned with ParseUint and then applies the signed limit itself. ParseFloat checks the
 * grammar before strtod converts, while FormatFloat rearranges the digits std::to_chars yields.
 */
#include "pkg/strutil/numbers.h"

#include <cctype>

#include <cstdlib>

#include <cerrno>

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace pkg::strutil {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

// Folds ASCII capitals onto a to z. Other characters may change too ('_' becomes 0x7F) but none
// lands on a letter, so compare the result with letters only and test digits on the raw character.
char Lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores must separate digits (a base prefix counts as a digit).
bool UnderscoreOK(std::string_view s) {
  // The kind of the last character: '^' at the start, '0' a digit or base prefix, '_' an
  // underscore, '!' anything else. In 1__0 the second underscore finds '_' instead of '0' and
  // fails.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

// The unsigned parse behind both entry points; `kind` names the wanted value in errors.
Result<uint64_t> ParseUnsigned(std::string_view s0, int base, int bits, std::string_view kind) {
  if (s0.empty()) return NumSyntaxError(kind, s0);
  std::string_view s = s0;
  const bool base0 = base == 0;
  if (base0) {
    base = 10;
    if (s[0] == '0') {
      // A prefix needs something after it: a bare 0x falls to the octal branch, where x is no
      // digit, so it fails instead of reading as 0.
      if (s.size() >= 3 && Lower(s[1]) == 'b') {
        base = 2;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
        base = 8;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
        base = 16;
        s.remove_prefix(2);
      } else {
        base = 8;
        s.remove_prefix(1);
      }
    }
  }
  // A shift by 64 is undefined, so the full width is a case of its own; 8 bits give 255.
  const uint64_t max_val = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  // The smallest n whose product with base overflows 64 bits: for base 10 it is
  // 1844674407370955162, and ten times that is 18446744073709551620, just past the maximum ending
  // in 1615.
  const uint64_t cutoff = ~uint64_t{0} / static_cast<uint64_t>(base) + 1;
  bool underscores = false;
  uint64_t n = 0;
  for (char c : s) {
    if (c == '_' && base0) {
      underscores = true;
      continue;
    }
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      d = Lower(c) - 'a' + 10;
    } else {
      return NumSyntaxError(kind, s0);
    }
    if (d >= base) return NumSyntaxError(kind, s0);
    if (n >= cutoff) return NumRangeError(kind, s0);
    n *= static_cast<uint64_t>(base);
    uint64_t n1 = n + static_cast<uint64_t>(d);
    // The sum can still wrap when the product fits, which n1 < n shows.
    if (n1 < n || n1 > max_val) return NumRangeError(kind, s0);
    n = n1;
  }
  // Checked on s0 because s has lost its prefix: 0x_ff would be left as _ff and refused.
  if (underscores && !UnderscoreOK(s0)) return NumSyntaxError(kind, s0);
  return n;
}

}  // namespace

Error NumSyntaxError(std::string_view kind, std::string_view text) {
  return QuotingErrorf("cannot parse {} as {}: invalid syntax", QuotedInput(text), kind);
}

Error NumRangeError(std::string_view kind, std::string_view text) {
  return QuotingErrorf("cannot parse {} as {}: value out of range", QuotedInput(text), kind);
}

// Goes by the last words of the text, so they must match NumRangeError; otherwise ParseInt would
// report an overflow as invalid syntax. A null error gives false.
bool IsNumRangeError(const Error& err) { return err != nullptr && err->Text().ends_with(": value out of range"); }

Result<uint64_t> ParseUint(std::string_view text, int base, int bits) {
  return ParseUnsigned(text, base, bits, "an unsigned integer");
}

Result<int64_t> ParseInt(std::string_view s0, int base, int bits) {
  if (s0.empty()) return NumSyntaxError("an integer", s0);
  std::string_view s = s0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Range errors of the magnitude are decided below against the signed limit.
  auto un = ParseUnsigned(s, base, bits, "an integer");
  uint64_t magnitude;
  if (!un.ok()) {
    // Built anew from s0 so that the message quotes the sign as well.
    if (!IsNumRangeError(un.error())) return NumSyntaxError("an integer", s0);
    // All ones lies above every signed cutoff, so an overflow fails below whatever the sign.
    magnitude = ~uint64_t{0};
  } else {
    magnitude = *un;
  }
  // The negative side reaches one further: with 8 bits the cutoff is 128, so 128 fails while -128
  // passes.
  const uint64_t cutoff = uint64_t{1} << (bits - 1);
  if (!neg && magnitude >= cutoff) return NumRangeError("an integer", s0);
  if (neg && magnitude > cutoff) return NumRangeError("an integer", s0);
  return neg ? static_cast<int64_t>(~magnitude + 1) : static_cast<int64_t>(magnitude);
}


std::string FormatFloat(double v, int bits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Narrowing first gives the shortest digits for a float: 0.1f prints as 0.1, not as the longer
  // digits of its double value.
  std::to_chars_result r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                      std::chars_format::scientific)
                                      : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out = "-";
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = std::stoi(std::string(sci.substr(e + 1)));
  if (digits == "0") exp = 0;
  if (exp < -4 || exp >= 6) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp < 0 ? "e-" : "e+";
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out += "0";
    out += std::to_string(a);
    return out;
  }
  // Plain form with exactly the significant digits.
  const int dp = exp + 1;  // digits before the point
  // 0.0001 has digits 1 and dp -3, so three zeros go in front; 100000 has dp 6 and gets five
  // behind; 123.45 has digits 12345 and dp 3, so the point goes after 123.
  if (dp <= 0) {
    out += "0." + std::string(static_cast<size_t>(-dp), '0') + digits;
  } else if (static_cast<size_t>(dp) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(dp) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(dp)) + "." + digits.substr(static_cast<size_t>(dp));
  }
  return out;
}


fendral::errors::Result<bool> ParseBool(const std::string& text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") return false;
  return NumSyntaxError("a boolean", text);
}

namespace {

// The length of the run of digits (hexadecimal ones when `hex`) at `at`.
size_t DigitRun(std::string_view s, size_t at, bool hex) {
  size_t i = at;
  while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] >= '0' && s[i] <= '9')) {
    ++i;
  }
  return i - at;
}

// Whether `s` (its sign taken off) is a decimal number with an optional
// fraction and exponent, or a hexadecimal one whose binary exponent is given.
bool FloatSyntax(std::string_view s) {
  const bool hex = s.size() >= 2 && s[0] == '0' && Lower(s[1]) == 'x';
  size_t i = hex ? 2 : 0;
  size_t digits = DigitRun(s, i, hex);
  i += digits;
  if (i < s.size() && s[i] == '.') {
    const size_t fraction = DigitRun(s, i + 1, hex);
    digits += fraction;
    i += 1 + fraction;
  }
  if (digits == 0) return false;
  // In 0x1e3 the e was taken as a hexadecimal digit, so the text ends here without the p exponent
  // and fails.
  if (i == s.size()) return !hex;
  if (Lower(s[i]) != (hex ? 'p' : 'e')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t exponent = DigitRun(s, i, false);
  return exponent > 0 && i + exponent == s.size();
}

}  // namespace

fendral::errors::Result<double> ParseFloat(const std::string& text) {
  std::string_view body = text;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  const std::string word = ToLower(body);
  if (word == "inf" || word == "infinity") return negative ? -INFINITY : INFINITY;
  if (word == "nan") return NAN;
  // Must come before strtod, which accepts more: leading blanks, 0x10, nan(1).
  if (!FloatSyntax(body)) return NumSyntaxError("a number", text);
  // strtod never clears errno, so an old ERANGE would otherwise count against this value.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return NumSyntaxError("a number", text);
  // ERANGE may also mean underflow, so only an infinite result is refused; 1e-400 comes back as
  // zero or a tiny value.
  if (errno == ERANGE && std::isinf(v)) return NumRangeError("a number", text);
  return v;
}

}  // namespace pkg::strutil
