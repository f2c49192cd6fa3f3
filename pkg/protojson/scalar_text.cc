/*
 * Hand-written scanners turn the text of a JSON scalar into a bool, bytes, a double, a duration, a
 * timestamp or field mask paths. They keep no state between calls and tell failure in what they
 * return. The duration and timestamp readers write their outputs only once the whole text has
 * passed, so a refused text leaves them untouched. A timestamp goes through Digits for its fixed
 * columns, DaysInMonth for the calendar and DaysFromEpoch for the instant, whose range is checked
 * last. FieldMaskPaths alone refuses no text.
 */
#include "pkg/protojson/scalar_text.h"

#include <array>
#include <limits>

#include "pkg/strutil/case.h"

namespace pkg::protojson {

namespace {

// ASCII digits only, whatever the locale; a negative char, as in UTF-8 text, is simply no digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the digits [at, at + count) of `text`; -1 where one is no
// digit or the text ends.
int Digits(std::string_view text, size_t at, size_t count) {
  // Lets TimestampOfText ask for columns of a short text before it has checked the length.
  if (at + count > text.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

bool LeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, as it indexes the table.
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromEpoch(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // Division truncates toward zero; the -399 makes it round down, so year -1 (January of year 0)
  // is in era -1 with yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
  // doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The seconds of the first and the last instant a Timestamp holds:
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr int64_t kFirstSecond = -62135596800;
constexpr int64_t kLastSecond = 253402300799;

// The standard Base64 alphabet's value of each character, or the URL-safe
// one's; -1 for a character of neither.
int Base64Value(char c, bool url_safe) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (IsDigit(c)) return c - '0' + 52;
  if (c == (url_safe ? '-' : '+')) return 62;
  if (c == (url_safe ? '_' : '/')) return 63;
  return -1;
}

}  // namespace

bool IsDecimalInteger(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::optional<bool> BoolOfText(std::string_view text) {
  const std::string lower = pkg::strutil::ToLower(text);
  for (std::string_view word : {"true", "t", "yes", "y", "1"}) {
    if (lower == word) return true;
  }
  for (std::string_view word : {"false", "f", "no", "n", "0"}) {
    if (lower == word) return false;
  }
  return std::nullopt;
}

std::optional<std::string> BytesOfBase64(std::string_view text) {
  // One "-" or "_" selects the URL-safe alphabet for the whole text, so a text that mixes it with
  // "+" or "/" is refused.
  const bool url_safe = text.find_first_of("-_") != std::string_view::npos;
  size_t padding = 0;
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  // A lone last character carries 6 bits, too few for a byte. Padding may be left out, but where
  // present it must fill the group of four: "QQ" and "QQ==" pass, "QQ=" does not.
  if (text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0)) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = Base64Value(c, url_safe);
    if (v < 0) return std::nullopt;
    // Old bits shift out of the top harmlessly, since at most 12 are still needed. "QQ==" gives 16
    // and 16: the byte 0x41, with four zero bits left over; "QR==" leaves 0001 and is refused.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  // The bits left over from the last character are the padding's: none set.
  if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<double> NonFiniteOfWord(std::string_view text) {
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

// The inverse of NonFiniteOfWord; the pointers are to string literals, so they stay valid.
std::optional<const char*> NonFiniteWordOf(DocValue::Notation notation) {
  switch (notation) {
    case DocValue::Notation::kInfinity:
      return "Infinity";
    case DocValue::Notation::kMinusInfinity:
      return "-Infinity";
    case DocValue::Notation::kNaN:
      return "NaN";
    default:
      return std::nullopt;
  }
}

DurationText DurationOfText(std::string_view text, int64_t* seconds, int32_t* nanos) {
  if (!text.ends_with('s')) return DurationText::kNone;
  text.remove_suffix(1);
  // The sign is kept apart from the number because "-0.25s" has whole seconds of 0, which cannot
  // carry it: the result is 0 and -250000000.
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // One sign is already gone, and IsDecimalInteger would accept a second, so "--1s" is caught
  // here.
  if (whole.empty() || !IsDecimalInteger(whole) || whole.front() == '+' || whole.front() == '-') {
    return DurationText::kNone;
  }
  for (char c : fraction) {
    if (!IsDigit(c)) return DurationText::kNone;
  }
  if (fraction.size() > 9) return DurationText::kOutOfRange;
  int64_t s = 0;
  for (char c : whole) {
    s = s * 10 + (c - '0');
    // Checked after each digit, so that a long run of digits stops before `s` can overflow.
    if (s > kMaxDurationSeconds) return DurationText::kOutOfRange;
  }
  int32_t n = 0;
  // Missing digits count as zeros: "5" becomes 500000000.
  for (size_t i = 0; i < 9; ++i) n = n * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  *seconds = negative ? -s : s;
  *nanos = negative ? -n : n;
  return DurationText::kRead;
}

bool TimestampOfText(std::string_view text, google::protobuf::Timestamp* out) {
  // YYYY-MM-DDTHH:MM:SS, a fraction of one or more digits (those past nine
  // are cut), then Z or an offset +HH:MM / -HH:MM; "T" and "Z" may be in
  // lower case. The year may be 0000: the range is the instant's.
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // The length test comes first, since it guards the indexing after it, and the day test last,
  // since DaysInMonth needs a valid month. A field that Digits could not read is -1 and fails its
  // lower bound. A second of 60 is refused.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':' || year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || day > DaysInMonth(year, month)) {
    return false;
  }
  size_t i = 19;
  int32_t nanos = 0;
  if (text[i] == '.') {
    const size_t first = ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (i - first < 9) nanos = nanos * 10 + (text[i] - '0');
      ++i;
    }
    if (i == first) return false;
    // Scales a short fraction to nanoseconds: ".5" is multiplied by ten eight times. With nine
    // digits or more the loop does not run.
    for (size_t k = i - first; k < 9; ++k) nanos *= 10;
  }
  int64_t offset = 0;
  if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    const int hours = Digits(text, i + 1, 2), minutes = Digits(text, i + 4, 2);
    // Digits skips over the colon's place, so the colon is tested on its own.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || i + 3 >= text.size() || text[i + 3] != ':') {
      return false;
    }
    offset = (text[i] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    i += 6;
  } else {
    return false;
  }
  if (i != text.size()) return false;
  // Local time minus offset gives UTC: 13:00 at +03:00 is 10:00Z.
  const int64_t seconds = DaysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  if (seconds < kFirstSecond || seconds > kLastSecond) return false;
  out->set_seconds(seconds);
  out->set_nanos(nanos);
  return true;
}

std::vector<std::string> FieldMaskPaths(std::string_view text) {
  std::vector<std::string> paths;
  size_t start = 0;
  // With `<=`, a text that is empty or ends in a comma yields one last empty path, dropped below;
  // `start` then passes the size and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string path;
    for (size_t i = start; i < end; ++i) {
      const char c = text[i];
      if (c >= 'A' && c <= 'Z') {
        // No "_" at the start of a path or after a dot: "b.cD" becomes "b.c_d", and "Ab" becomes
        // "ab". Testing `i > start` first keeps text[i - 1] inside this path.
        if (i > start && text[i - 1] != '.') path.push_back('_');
        path.push_back(static_cast<char>(c - 'A' + 'a'));
      } else {
        path.push_back(c);
      }
    }
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

}  // namespace pkg::protojson
