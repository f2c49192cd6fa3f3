/*
 * Reads short texts that limit a number, such as "<=10", "1-5" or "1, 2, 3", then tests values
 * against them and words the message for a value that fails. Rule::Parse picks the kind from the
 * shape of the text and has ParseBound read each limit. Holds and Message switch on that kind and
 * index the bounds without a check, so they rely on Parse storing two for a range and at least one
 * for the other kinds that compare. Text that cannot be read ends in BadRule, which does not
 * return.
 */
#include "pkg/genutil/rule.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "pkg/fatal/fatal.h"
#include "pkg/timeutil/duration.h"

namespace pkg::genutil {
namespace {

[[noreturn]] void BadRule(std::string_view whole, std::string_view where) {
  pkg::fatal::Abort(
      fmt::format("invalid validation rule \"{}\" in a schema{}{}", whole, where.empty() ? "" : ", on ", where));
}

bool IsNaN(const Number& n) { return !n.integral && std::isnan(n.d); }

int Compare(const Number& a, const Number& b) {
  // Two integers are compared exactly, without rounding. A mixed pair goes by d, so d has to hold
  // the value of an integral Number too. If either d is NaN, both tests fail and the result is 0,
  // as for equal numbers; Holds therefore deals with NaN before it calls this.
  if (a.integral && b.integral) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
}

}  // namespace

Rule::Bound Rule::ParseBound(std::string_view text, Unit unit, std::string_view whole, std::string_view where) {
  if (text.empty()) BadRule(whole, where);
  Bound b;
  if (unit == Unit::kSeconds) {
    // Read as every duration text is, kept in whole seconds.
    auto ns = pkg::timeutil::ParseDuration(text);
    if (!ns.ok()) BadRule(whole, where);
    // The division drops part seconds: 1500000000 ns becomes 1, shown as "1s". Values passed to
    // Holds must then be in seconds as well.
    b.number = Number::Int(*ns / 1000000000);
    b.text = fmt::format("{}s", static_cast<long long>(b.number.i));
    return b;
  }
  std::string digits(text);
  char* end = nullptr;
  // A point or an exponent makes the bound a floating one, so "10" stays an exact integer while
  // "1e3" does not.
  if (digits.find_first_of(".eE") != std::string::npos) {
    long double v = std::strtold(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) BadRule(whole, where);
    b.number = Number::Float(v);
  } else {
    // The sign is taken off so that strtoull reads only the magnitude, which is negated later in
    // 128 bits, where it fits. errno is cleared first because strtoull sets it on overflow but
    // does not reset it on success. The size test catches a lone "-": strtoull would read nothing,
    // return 0 and leave end at the end of the text.
    bool negative = !digits.empty() && digits[0] == '-';
    errno = 0;
    unsigned long long magnitude = std::strtoull(digits.c_str() + (negative ? 1 : 0), &end, 10);
    if (end != digits.c_str() + digits.size() || errno != 0 || digits.size() == (negative ? 1u : 0u)) {
      BadRule(whole, where);
    }
    const auto v = static_cast<__int128>(magnitude);
    b.number = Number::Int(negative ? -v : v);
  }
  if (b.number.integral) {
    // Through long long keeps "-0" out; integers of the schemas are in range.
    bool negative = b.number.i < 0;
    // Negated as unsigned, which is defined for every value: -5 gives 5, and the sign is put back
    // in front of the digits.
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(b.number.i) : b.number.i;
    b.text = (negative ? "-" : "") + std::to_string(static_cast<unsigned long long>(m));
  } else {
    b.text = fmt::format("{}", static_cast<double>(b.number.d));
  }
  return b;
}

Rule Rule::Parse(std::string_view text, Unit unit, std::string_view where) {
  Rule r;
  if (text.empty()) return r;
  auto bound = [&](std::string_view t) { return ParseBound(t, unit, text, where); };
  // The two-character signs are tested first; otherwise "<=5" would count as "<" with the
  // unreadable bound "=5".
  if (text.substr(0, 2) == "<=") {
    r.kind_ = Kind::kAtMost;
    r.bounds_.push_back(bound(text.substr(2)));
  } else if (text.substr(0, 2) == ">=") {
    r.kind_ = Kind::kAtLeast;
    r.bounds_.push_back(bound(text.substr(2)));
  } else if (text[0] == '>') {
    r.kind_ = Kind::kMore;
    r.bounds_.push_back(bound(text.substr(1)));
  } else if (text[0] == '<') {
    r.kind_ = Kind::kLess;
    r.bounds_.push_back(bound(text.substr(1)));
  } else if (text[0] == '=') {
    r.kind_ = Kind::kExact;
    r.bounds_.push_back(bound(text.substr(1)));
  } else if (text.find(',') != std::string_view::npos) {
    // Lists are recognised before ranges because their items may be negative: "-1,-2" has a minus
    // at position 3 that would be taken for a range's. Spaces around an item are dropped, and an
    // empty item, as in "1,,2", is a bad rule.
    r.kind_ = Kind::kList;
    std::string_view rest = text;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      r.bounds_.push_back(bound(item));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  } else if (size_t dash = text.find('-', 1); dash != std::string_view::npos) {
    // The range's minus is the first one after the lower bound's first character.
    r.kind_ = Kind::kRange;
    // The search from position 1 steps over the lower bound's own sign: "-10--5" splits at 3 into
    // -10 and -5. A plain "-5" has no further minus and becomes an exact value below.
    r.bounds_.push_back(bound(text.substr(0, dash)));
    r.bounds_.push_back(bound(text.substr(dash + 1)));
  } else {
    r.kind_ = Kind::kExact;
    r.bounds_.push_back(bound(text));
  }
  return r;
}

bool Rule::Holds(const Number& value) const {
  // NaN passes the kinds that include their bounds and fails the others. Without this branch
  // Compare's 0 would let it pass "=5" and any list.
  if (IsNaN(value)) {
    return kind_ == Kind::kNone || kind_ == Kind::kAtMost || kind_ == Kind::kAtLeast || kind_ == Kind::kRange;
  }
  switch (kind_) {
    case Kind::kNone: return true;
    case Kind::kAtMost: return Compare(value, bounds_[0].number) <= 0;
    case Kind::kAtLeast: return Compare(value, bounds_[0].number) >= 0;
    case Kind::kMore: return Compare(value, bounds_[0].number) > 0;
    case Kind::kLess: return Compare(value, bounds_[0].number) < 0;
    case Kind::kRange:
      return Compare(value, bounds_[0].number) >= 0 && Compare(value, bounds_[1].number) <= 0;
    case Kind::kExact: return Compare(value, bounds_[0].number) == 0;
    case Kind::kList:
      for (const Bound& b : bounds_) {
        if (Compare(value, b.number) == 0) return true;
      }
      return false;
  }
  return true;
}

std::string Rule::Message(std::string_view subject) const {
  switch (kind_) {
    case Kind::kNone: return "";
    case Kind::kAtMost: return fmt::format("{} must be less than or equal to {}", subject, bounds_[0].text);
    case Kind::kAtLeast: return fmt::format("{} must be greater than or equal to {}", subject, bounds_[0].text);
    case Kind::kMore: return fmt::format("{} must be greater than {}", subject, bounds_[0].text);
    case Kind::kLess: return fmt::format("{} must be less than {}", subject, bounds_[0].text);
    case Kind::kRange:
      return fmt::format("{} must be in the range of {} to {}", subject, bounds_[0].text, bounds_[1].text);
    case Kind::kExact: return fmt::format("{} must be equal to {}", subject, bounds_[0].text);
    case Kind::kList: {
      std::string items;
      // The doubled braces in the format print as single ones, so the list "1,2" reads "must be
      // one of {1, 2}".
      for (const Bound& b : bounds_) items += (items.empty() ? "" : ", ") + b.text;
      return fmt::format("{} must be one of {{{}}}", subject, items);
    }
  }
  return "";
}

}  // namespace pkg::genutil
