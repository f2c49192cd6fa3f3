// Which type a plain YAML scalar reads back as: the core words (null, true,
// false and their case forms), integers with 0x/0o/0b prefixes, decimal and
// dotted floats, and a few timestamp forms; whether a reader of the older
// schema takes it for something other than a string; and the number an
// integer's text stands for.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "api/pkg/yamlutil/node.h"

namespace api::yamlutil {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Whether the text is an integer, no underscores, of any size: an optional
// sign, then the prefixes 0x, 0o, 0b or a leading 0 for octal, or decimal
// digits.
bool IsPrefixedInteger(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  int base = 10;
  if (s[0] == '0' && s.size() > 1) {
    char p = s[1];
    if (p == 'x' || p == 'X') {
      base = 16, s.remove_prefix(2);
    } else if (p == 'o' || p == 'O') {
      base = 8, s.remove_prefix(2);
    } else if (p == 'b' || p == 'B') {
      base = 2, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
    if (s.empty()) return false;
  }
  return std::all_of(s.begin(), s.end(), [base](char c) { return DigitValue(c) < base; });
}

// Whether a text starting with "." is a float, of any size (underscores
// allowed only between digits).
bool ParseDotFloat(std::string_view s) {
  std::string plain;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') {
      if (i == 0 || i + 1 >= s.size() || !IsDigit(s[i - 1]) || !IsDigit(s[i + 1])) return false;
      continue;
    }
    plain.push_back(s[i]);
  }
  return IsDecimalFloat(plain);
}

// Reads 1 or 2 digits (exactly 2 when fixed).
bool GetNum(std::string_view s, size_t* i, bool fixed, int* out) {
  if (*i >= s.size() || !IsDigit(s[*i])) return false;
  if (*i + 1 >= s.size() || !IsDigit(s[*i + 1])) {
    if (fixed) return false;
    *out = s[*i] - '0';
    *i += 1;
    return true;
  }
  *out = (s[*i] - '0') * 10 + (s[*i + 1] - '0');
  *i += 2;
  return true;
}

int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return kDays[month - 1];
}

// Whether the text is a timestamp of one of the forms
// YYYY-M-DTh:m:s[.fraction](Z|+hh:mm|-hh:mm) (separator 'T' or 't'),
// YYYY-M-D h:m:s[.fraction] and YYYY-M-D, with valid month, day and clock.
bool ParseTimestampLayout(std::string_view s, char sep, bool zone, bool date_only) {
  size_t i = 0;
  if (s.size() < 4) return false;
  for (; i < 4; ++i) {
    if (!IsDigit(s[i])) return false;
  }
  const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  int month, day;
  if (i >= s.size() || s[i++] != '-') return false;
  if (!GetNum(s, &i, false, &month) || month < 1 || month > 12) return false;
  if (i >= s.size() || s[i++] != '-') return false;
  if (!GetNum(s, &i, false, &day) || day < 1 || day > DaysIn(month, year)) return false;
  if (date_only) return i == s.size();
  if (i >= s.size() || s[i++] != sep) return false;
  int hour, minute, second;
  if (!GetNum(s, &i, false, &hour) || hour > 23) return false;
  if (i >= s.size() || s[i++] != ':') return false;
  if (!GetNum(s, &i, false, &minute) || minute > 59) return false;
  if (i >= s.size() || s[i++] != ':') return false;
  if (!GetNum(s, &i, false, &second) || second > 59) return false;
  if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && IsDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (zone) {
    if (i < s.size() && s[i] == 'Z') {
      ++i;
    } else {
      if (s.size() - i < 6 || s[i + 3] != ':' || (s[i] != '+' && s[i] != '-')) return false;
      size_t h = i + 1, m = i + 4;
      int hh, mm;
      if (!GetNum(s, &h, true, &hh) || !GetNum(s, &m, true, &mm) || hh > 24 || mm > 60) return false;
      i += 6;
    }
  }
  return i == s.size();
}

bool IsTimestamp(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i != 4 || i == s.size() || s[i] != '-') return false;
  return ParseTimestampLayout(s, 'T', true, false) || ParseTimestampLayout(s, 't', true, false) ||
         ParseTimestampLayout(s, ' ', false, false) || ParseTimestampLayout(s, 0, false, true);
}

// The older schema's booleans beside true and false: y, yes, on, n, no, off
// in lower, capitalised and upper case.
bool IsOldBool(std::string_view s) {
  static constexpr std::string_view kWords[] = {"y", "Y", "yes", "Yes", "YES", "on",  "On",  "ON",
                                                "n", "N", "no",  "No",  "NO",  "off", "Off", "OFF"};
  if (s.size() > 3) return false;
  for (std::string_view w : kWords) {
    if (s == w) return true;
  }
  return false;
}

// A base-60 number: [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?, matched in
// one pass, so that a text of any length costs no stack.
bool IsBase60Number(std::string_view s) {
  auto digit = [&](size_t i) { return i < s.size() && IsDigit(s[i]); };
  size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (!digit(i)) return false;
  for (++i; digit(i) || (i < s.size() && s[i] == '_');) ++i;
  bool group = false;
  while (i < s.size() && s[i] == ':') {
    ++i;
    if (!digit(i)) return false;
    i += s[i] <= '5' && digit(i + 1) ? 2 : 1;
    group = true;
  }
  if (!group) return false;
  if (i < s.size() && s[i] == '.') {
    for (++i; digit(i) || (i < s.size() && s[i] == '_');) ++i;
  }
  return i == s.size();
}

// The end of the run from i of characters for which `in` holds.
template <class In>
size_t Skip(std::string_view s, size_t i, In in) {
  while (i < s.size() && in(s[i])) ++i;
  return i;
}

// A number of the older schema by its shape, whatever its size: the
// integers [-+]?(0b[01_]+|0x[0-9a-fA-F_]+|0[0-7_]+|0|[1-9][0-9_]*) and the
// floats [-+]?([0-9][0-9_]*)?\.[0-9_]*([eE][-+]?[0-9]+)? that hold a digit
// before the exponent.
bool IsOldNumber(std::string_view s) {
  const auto digit_or_mark = [](char c) { return IsDigit(c) || c == '_'; };
  size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'b' || s[i + 1] == 'x')) {
    const bool hex = s[i + 1] == 'x';
    return Skip(s, i + 2, [hex](char c) { return c == '_' || c == '0' || c == '1' || (hex && DigitValue(c) < 16); }) ==
           s.size();
  }
  const size_t whole = Skip(s, i, digit_or_mark);
  if (whole < s.size() && s[whole] == '.') {
    const size_t fraction = Skip(s, whole + 1, digit_or_mark);
    if (s.substr(i, fraction - i).find_first_of("0123456789") == std::string_view::npos ||
        !(i == whole || IsDigit(s[i]))) {
      return false;
    }
    if (fraction == s.size()) return true;
    if (s[fraction] != 'e' && s[fraction] != 'E') return false;
    size_t e = fraction + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    return e < s.size() && Skip(s, e, IsDigit) == s.size();
  }
  if (whole != s.size() || whole == i || !IsDigit(s[i])) return false;
  // 0 alone, an octal number after a 0, or a decimal one.
  return s[i] != '0' || whole == i + 1 ||
         Skip(s, i + 1, [](char c) { return (c >= '0' && c <= '7') || c == '_'; }) == s.size();
}

// A timestamp of the older schema by its shape, whether or not its date and
// clock exist: YYYY-M-D, then optionally "T", "t" or blanks, h:mm:ss, a
// fraction, and Z or an offset [-+]h[:mm] after optional blanks.
bool IsOldTimestamp(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Between min and max digits from i.
  const auto digits = [&](size_t* i, size_t min, size_t max) {
    const size_t end = Skip(s, *i, IsDigit);
    if (end - *i < min || end - *i > max) return false;
    *i = end;
    return true;
  };
  const auto mark = [&](size_t* i, char c) { return *i < s.size() && s[(*i)++] == c; };
  size_t i = 0;
  if (!digits(&i, 4, 4) || !mark(&i, '-') || !digits(&i, 1, 2) || !mark(&i, '-') || !digits(&i, 1, 2)) return false;
  if (i == s.size()) return true;
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else {
    const size_t end = Skip(s, i, blank);
    if (end == i) return false;
    i = end;
  }
  if (!digits(&i, 1, 2) || !mark(&i, ':') || !digits(&i, 2, 2) || !mark(&i, ':') || !digits(&i, 2, 2)) return false;
  if (i < s.size() && s[i] == '.') i = Skip(s, i + 1, IsDigit);
  i = Skip(s, i, blank);
  if (i == s.size()) return true;
  if (s[i] == 'Z') return i + 1 == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  ++i;
  if (!digits(&i, 1, 2)) return false;
  if (i < s.size() && (!mark(&i, ':') || !digits(&i, 2, 2))) return false;
  return i == s.size();
}

}  // namespace

bool PlainReadsAsString(std::string_view s) {
  // The first characters of every form that reads as something else.
  static constexpr struct Starts {
    bool other[256] = {};
    constexpr Starts() {
      for (unsigned char c : std::string_view("yYnNtTfFoO~+-.=<0123456789")) other[c] = true;
    }
  } kStarts;
  if (!s.empty() && !kStarts.other[static_cast<unsigned char>(s[0])]) return true;
  if (ResolvePlain(s) != Node::Tag::kStr) return false;
  const char c = s[0];
  if (std::string_view("yYnNoO").find(c) != std::string_view::npos) return !IsOldBool(s);
  if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
    return !IsOldNumber(s) && !IsBase60Number(s) && !IsOldTimestamp(s);
  }
  return s != "=" && s != "<<";
}

bool IsDecimalFloat(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == start) return false;
  } else {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == start) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

bool IsIntegerText(std::string_view s) {
  const auto all = [](std::string_view digits, auto in) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), in);
  };
  if (s.starts_with("0o")) return all(s.substr(2), [](char c) { return c >= '0' && c <= '7'; });
  if (s.starts_with("0x")) return all(s.substr(2), [](char c) { return DigitValue(c) < 16; });
  return all(s.starts_with('-') || s.starts_with('+') ? s.substr(1) : s, IsDigit);
}

bool FitsItsTag(Node::Tag tag, std::string_view text) {
  auto one_of = [&](std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
  };
  switch (tag) {
    case Node::Tag::kInt: {
      if (!IsIntegerText(text)) return false;
      std::string_view digits = text;
      if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
      return digits.size() < 2 || digits.front() != '0' || digits[1] == 'o' || digits[1] == 'x' ||
             digits.find_first_of("89") == std::string_view::npos;
    }
    case Node::Tag::kFloat:
      return IsDecimalFloat(text) || one_of({".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf",
                                             "-.INF", ".nan", ".NaN", ".NAN"});
    case Node::Tag::kBool:
      return one_of({"true", "True", "TRUE", "false", "False", "FALSE"});
    default:
      return true;
  }
}

std::optional<double> IntegerAsDouble(std::string_view s) {
  if (!IsIntegerText(s)) return std::nullopt;
  std::string_view digits = s;
  const bool negative = s.starts_with('-');
  if (negative || s.starts_with('+')) digits.remove_prefix(1);
  // Decimal and hexadecimal texts are the library's to round.
  if (!digits.starts_with('0') || digits.size() == 1 || s.starts_with("0x")) {
    return std::strtod(std::string(s).c_str(), nullptr);
  }
  digits.remove_prefix(s.starts_with("0o") ? 2 : 1);
  double v = 0;
  for (char c : digits) {
    const int d = DigitValue(c);
    if (d >= 8) return std::nullopt;
    v = v * 8 + d;
  }
  return negative ? -v : v;
}

bool IsNullWord(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

Node::Tag ResolvePlain(std::string_view in) {
  // Views, so that a comparison knows the lengths.
  static constexpr struct {
    std::string_view word;
    Node::Tag tag;
  } kWords[] = {
      {"true", Node::Tag::kBool},   {"True", Node::Tag::kBool},   {"TRUE", Node::Tag::kBool},
      {"false", Node::Tag::kBool},  {"False", Node::Tag::kBool},  {"FALSE", Node::Tag::kBool},
      {".nan", Node::Tag::kFloat},  {".NaN", Node::Tag::kFloat},  {".NAN", Node::Tag::kFloat},
      {".inf", Node::Tag::kFloat},  {".Inf", Node::Tag::kFloat},  {".INF", Node::Tag::kFloat},
      {"+.inf", Node::Tag::kFloat}, {"+.Inf", Node::Tag::kFloat}, {"+.INF", Node::Tag::kFloat},
      {"-.inf", Node::Tag::kFloat}, {"-.Inf", Node::Tag::kFloat}, {"-.INF", Node::Tag::kFloat},
  };
  char hint = 'N';
  if (!in.empty()) {
    char c = in[0];
    if (c == '+' || c == '-') {
      hint = 'S';
    } else if (IsDigit(c)) {
      hint = 'D';
    } else if (c == '.') {
      hint = '.';
    } else if (std::string_view("yYnNtTfFoO~").find(c) != std::string_view::npos) {
      hint = 'M';
    } else {
      return Node::Tag::kStr;
    }
  }
  if (IsNullWord(in)) return Node::Tag::kNull;
  for (const auto& w : kWords) {
    // The first bytes first: most texts share a length with some word.
    if (w.word.size() == in.size() && (in.empty() || w.word[0] == in[0]) && in == w.word) return w.tag;
  }
  if (hint == '.') return ParseDotFloat(in) ? Node::Tag::kFloat : Node::Tag::kStr;
  if (hint == 'D' || hint == 'S') {
    if (IsTimestamp(in)) return Node::Tag::kTimestamp;
    std::string plain;
    for (char c : in) {
      if (c != '_') plain.push_back(c);
    }
    // A number is one whatever its size, as the reader takes it.
    if (IsPrefixedInteger(plain)) return Node::Tag::kInt;
    if (IsDecimalFloat(plain)) return Node::Tag::kFloat;
  }
  return Node::Tag::kStr;
}

}  // namespace api::yamlutil
