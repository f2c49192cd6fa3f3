/*
 * Parses a time of day by consuming the text from left to right, and prints epoch seconds as an
 * RFC 3339 date and time. Each TimeParser step either shortens the unread rest or records an error
 * and returns false, and ParseClockTime stops at the first failure. FormatRFC3339UTC splits its
 * input into whole days and a remainder, and CivilFromDays turns the days into a date with integer
 * arithmetic alone.
 */
#include "cli/pkg/flags/clock_time.h"

#include <fmt/format.h>

#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::flags {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::strutil::Quote;
using pkg::strutil::QuotedInput;
using pkg::strutil::QuotingErrorf;

namespace {

// An index past the end gives false, so callers may look ahead without checking the length.
bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// A parse of a value in one form (`form` as a user reads it, "HH:MM:SS"); a
// failure names what was expected and the rest of the value where it was not.
class TimeParser {
 public:
  // Only views are kept, so the text must outlive the parser.
  TimeParser(std::string_view form, std::string_view value) : form_(form), value_(value), rest_(value) {}

  // One or two digits, or exactly two when `fixed`.
  bool Num(std::string_view elem, bool fixed, int* out) {
    if (!IsDigit(rest_, 0)) return Fail(fixed ? fmt::format("two-digit {}", elem) : std::string(elem));
    // Without `fixed` one digit is enough: "9:30:00" gives 9. At most two are taken, so
    // "123:00:00" gives 12 and then fails at the separator.
    if (!IsDigit(rest_, 1)) {
      if (fixed) return Fail(fmt::format("two-digit {}", elem));
      *out = rest_[0] - '0';
      rest_.remove_prefix(1);
      return true;
    }
    *out = (rest_[0] - '0') * 10 + (rest_[1] - '0');
    rest_.remove_prefix(2);
    return true;
  }

  bool Literal(std::string_view lit) {
    if (rest_.substr(0, lit.size()) != lit) return Fail(Quote(lit));
    rest_.remove_prefix(lit.size());
    return true;
  }

  // A fraction of a second after the seconds, taken even when the layout
  // does not name one.
  void Fraction(int* nanos) {
    *nanos = 0;
    // A separator with no digit after it is left unread, so End rejects "10:00:00.".
    if (rest_.size() < 2 || (rest_[0] != '.' && rest_[0] != ',') || !IsDigit(rest_, 1)) return;
    size_t n = 1;
    while (IsDigit(rest_, n)) ++n;
    int scale = 100000000;
    // Nine digits count and further ones are read but dropped: ".5" gives 500000000, ".1234567899"
    // gives 123456789.
    for (size_t i = 1; i < n && i <= 9; ++i, scale /= 10) *nanos += (rest_[i] - '0') * scale;
    rest_.remove_prefix(n);
  }

  bool End() {
    if (rest_.empty()) return true;
    error_ = QuotingErrorf("invalid time {}: {} follows the end of the time", QuotedInput(value_), QuotedInput(rest_));
    return false;
  }

  bool Range(std::string_view what) {
    error_ = QuotingErrorf("invalid time {}: the {} is outside its range", QuotedInput(value_), what);
    return false;
  }

  // `what` is the expected part ("two-digit minutes", a quoted separator).
  bool Fail(std::string_view what) {
    error_ = rest_.empty() ? QuotingErrorf("invalid time {}: {} must stand at the end (the form is {})",
                                           QuotedInput(value_), what, form_)
                           : QuotingErrorf("invalid time {}: {} must stand at {} (the form is {})", QuotedInput(value_),
                                           what, QuotedInput(rest_), form_);
    return false;
  }
  const Error& error() const { return error_; }

 private:
  std::string_view form_;
  std::string_view value_;
  std::string_view rest_;
  Error error_;
};

}  // namespace

// Years are counted from 1 March, which puts the leap day last. Day 0 becomes 719468: era 4, day
// 135080 of the era, year 369, day 306 of that year, month 10 after March, hence 1970-01-01.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  // An era is 400 years, or 146097 days. The offset makes the division round down for negative
  // input, which keeps doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

Result<ClockTime> ParseClockTime(std::string_view text) {
  TimeParser p("HH:MM:SS", text);
  ClockTime t;
  if (!p.Num("hour", false, &t.hours)) return p.error();
  if (t.hours >= 24) {
    p.Range("hour");
    return p.error();
  }
  if (!p.Literal(":") || !p.Num("minutes", true, &t.minutes)) return p.error();
  if (t.minutes >= 60) {
    p.Range("minute");
    return p.error();
  }
  if (!p.Literal(":") || !p.Num("seconds", true, &t.seconds)) return p.error();
  // A leap second written as 60 is refused too.
  if (t.seconds >= 60) {
    p.Range("second");
    return p.error();
  }
  p.Fraction(&t.nanos);
  if (!p.End()) return p.error();
  return t;
}

std::string FormatRFC3339UTC(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31T23:59:59Z.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", y, m, d, rem / 3600, rem / 60 % 60, rem % 60);
}

}  // namespace cli::flags
