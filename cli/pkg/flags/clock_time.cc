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

bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// A parse of a value in one form (`form` as a user reads it, "HH:MM:SS"); a
// failure names what was expected and the rest of the value where it was not.
class TimeParser {
 public:
  TimeParser(std::string_view form, std::string_view value) : form_(form), value_(value), rest_(value) {}

  // One or two digits, or exactly two when `fixed`.
  bool Num(std::string_view elem, bool fixed, int* out) {
    if (!IsDigit(rest_, 0)) return Fail(fixed ? fmt::format("two-digit {}", elem) : std::string(elem));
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

  bool Digits(std::string_view elem, size_t n, int* out) {
    *out = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!IsDigit(rest_, i)) return Fail(fmt::format("{}-digit {}", n, elem));
      *out = *out * 10 + (rest_[i] - '0');
    }
    rest_.remove_prefix(n);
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
    if (rest_.size() < 2 || (rest_[0] != '.' && rest_[0] != ',') || !IsDigit(rest_, 1)) return;
    size_t n = 1;
    while (IsDigit(rest_, n)) ++n;
    int scale = 100000000;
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

  std::string_view rest() const { return rest_; }
  void Skip(size_t n) { rest_.remove_prefix(n); }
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

bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned DaysIn(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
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
  if (t.seconds >= 60) {
    p.Range("second");
    return p.error();
  }
  p.Fraction(&t.nanos);
  if (!p.End()) return p.error();
  return t;
}

Result<Instant> ParseRFC3339(std::string_view text) {
  TimeParser p("YYYY-MM-DDTHH:MM:SS and a zone", text);
  int year, month, day, hour, minute, second, nanos;
  if (!p.Digits("year", 4, &year) || !p.Literal("-") || !p.Num("month", true, &month)) return p.error();
  if (month < 1 || month > 12) {
    p.Range("month");
    return p.error();
  }
  if (!p.Literal("-") || !p.Num("day", true, &day) || !p.Literal("T") || !p.Num("hour", false, &hour)) {
    return p.error();
  }
  if (hour >= 24) {
    p.Range("hour");
    return p.error();
  }
  if (!p.Literal(":") || !p.Num("minutes", true, &minute)) return p.error();
  if (minute >= 60) {
    p.Range("minute");
    return p.error();
  }
  if (!p.Literal(":") || !p.Num("seconds", true, &second)) return p.error();
  if (second >= 60) {
    p.Range("second");
    return p.error();
  }
  p.Fraction(&nanos);
  int offset = 0;
  std::string_view z = p.rest();
  if (!z.empty() && z[0] == 'Z') {
    p.Skip(1);
  } else {
    if (z.size() < 6 || (z[0] != '+' && z[0] != '-') || z[3] != ':' || !IsDigit(z, 1) || !IsDigit(z, 2) ||
        !IsDigit(z, 4) || !IsDigit(z, 5)) {
      p.Fail("Z or a zone offset such as +03:00");
      return p.error();
    }
    int hh = (z[1] - '0') * 10 + (z[2] - '0');
    int mm = (z[4] - '0') * 10 + (z[5] - '0');
    if (hh > 24 || mm > 60) {
      p.Range("time zone offset");
      return p.error();
    }
    offset = (hh * 60 + mm) * 60 * (z[0] == '-' ? -1 : 1);
    p.Skip(6);
  }
  if (!p.End()) return p.error();
  if (day < 1 || static_cast<unsigned>(day) > DaysIn(year, static_cast<unsigned>(month))) {
    p.Range("day");
    return p.error();
  }
  Instant out;
  out.seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                hour * 3600 + minute * 60 + second - offset;
  out.nanos = nanos;
  return out;
}

std::string FormatRFC3339UTC(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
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
