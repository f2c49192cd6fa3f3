#include "pkg/logutil/character_reference.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pkg/logutil/named_character_references.h"

namespace pkg::logutil {
namespace {

constexpr int32_t kLastCodePoint = 0x10FFFF;

bool Alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The entry of the table for `name` (without its ";"), or null.
const NamedReference* FindName(std::string_view name) {
  const auto table = NamedReferences();
  const auto at = std::lower_bound(table.begin(), table.end(), name,
                                   [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return at != table.end() && at->name == name ? &*at : nullptr;
}

// The most bytes of a name that the table reads without its ";".
size_t LongestLegacyName() {
  static const size_t longest = [] {
    size_t most = 0;
    for (const NamedReference& r : NamedReferences()) {
      if (r.legacy) most = std::max(most, r.name.size());
    }
    return most;
  }();
  return longest;
}

// A number's reference from `at` (just past "&#"): its code point, -1 for a
// number that is no character, -2 where no digit follows.
int32_t ReadNumber(std::string_view text, size_t at, size_t* end) {
  int base = 10;
  if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) base = 16, ++at;
  const size_t digits = at;
  int64_t value = 0;
  for (int d; at < text.size() && (d = DigitValue(text[at], base)) >= 0; ++at) {
    // Past the last code point the number is no character, however long.
    if (value <= kLastCodePoint) value = value * base + d;
  }
  if (at == digits) return -2;
  if (at < text.size() && text[at] == ';') ++at;
  *end = at;
  if (value == 0 || value > kLastCodePoint || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  return static_cast<int32_t>(value);
}

// The digits of a code point in `base`, lower case.
std::string Digits(int32_t code_point, int base) {
  std::string out;
  do {
    out.insert(out.begin(), "0123456789abcdef"[code_point % base]);
    code_point /= base;
  } while (code_point > 0);
  return out;
}

}  // namespace

int32_t ReadCharacterReference(std::string_view text, size_t at, size_t* end) {
  if (at >= text.size() || text[at] != '&') return -1;
  const size_t from = at + 1;
  if (from < text.size() && text[from] == '#') {
    const int32_t code_point = ReadNumber(text, from + 1, end);
    return code_point < 0 ? -1 : code_point;
  }
  // The longest name the table has: with its ";" the whole run of letters
  // and digits, without it a legacy name that the run begins with.
  size_t run = from;
  while (run < text.size() && Alnum(text[run])) ++run;
  const std::string_view name = text.substr(from, run - from);
  if (run < text.size() && text[run] == ';') {
    if (const NamedReference* r = FindName(name)) {
      *end = run + 1;
      return r->code_point;
    }
  }
  for (size_t size = std::min(name.size(), LongestLegacyName()); size > 0; --size) {
    const NamedReference* r = FindName(name.substr(0, size));
    if (r != nullptr && r->legacy) {
      *end = from + size;
      return r->code_point;
    }
  }
  return -1;
}

bool HeadsCharacterReference(std::string_view head, int32_t code_point) {
  if (!head.starts_with('&') || code_point <= 0) return false;
  head.remove_prefix(1);
  if (head.starts_with('#')) {
    head.remove_prefix(1);
    int base = 10;
    if (!head.empty() && (head[0] == 'x' || head[0] == 'X')) base = 16, head.remove_prefix(1);
    if (!std::all_of(head.begin(), head.end(), [base](char c) { return DigitValue(c, base) >= 0; })) return false;
    head.remove_prefix(std::min(head.find_first_not_of('0'), head.size()));
    const std::string digits = Digits(code_point, base);
    if (head.size() > digits.size()) return false;
    for (size_t i = 0; i < head.size(); ++i) {
      if (DigitValue(head[i], base) != DigitValue(digits[i], base)) return false;
    }
    return true;
  }
  if (!std::all_of(head.begin(), head.end(), Alnum)) return false;
  // A name of the table that begins with the head, standing for the code
  // point: the head is shorter than "&name;".
  const auto table = NamedReferences();
  auto at = std::lower_bound(table.begin(), table.end(), head,
                             [](const NamedReference& r, std::string_view h) { return r.name < h; });
  for (; at != table.end() && at->name.starts_with(head); ++at) {
    if (at->code_point == code_point) return true;
  }
  return false;
}

}  // namespace pkg::logutil
