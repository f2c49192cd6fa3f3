/*
 * Formats a time point by walking a layout once, copying ordinary characters and replacing % codes
 * with values from the broken-down time.
 */
#include "api/pkg/log/time_layout.h"

#include <ctime>

#include <fmt/format.h>

namespace api::log {

std::string FormatTime(TimePoint t, std::string_view layout, bool utc) {
  using namespace std::chrono;
  auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  int64_t secs = ns_total / 1000000000;
  int64_t nanos = ns_total % 1000000000;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 ns becomes second -1 and
  // 999999999 ns.
  if (nanos < 0) {
    nanos += 1000000000;
    --secs;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (utc) {
    gmtime_r(&tt, &tm);
  } else {
    localtime_r(&tt, &tm);
  }
  const long offset = utc ? 0 : tm.tm_gmtoff;
  // Zero padding keeps leading digits in place, so cutting the text truncates without rounding.
  // 120000 ns is "000120000"; %6f gives "000120" and %6F gives ".00012".
  const std::string fraction = fmt::format("{:09d}", nanos);

  std::string out;
  out.reserve(layout.size() + 16);
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '%' || i + 1 == layout.size()) {
      out += layout[i];
      continue;
    }
    size_t j = i + 1;
    size_t digits = 9;
    // A digit counts as a precision only before f or F. In "%3Y" it falls to the default case, and
    // the text comes out unchanged.
    if (layout[j] >= '1' && layout[j] <= '9' && j + 1 < layout.size() &&
        (layout[j + 1] == 'f' || layout[j + 1] == 'F')) {
      digits = static_cast<size_t>(layout[j] - '0');
      ++j;
    }
    switch (layout[j]) {
      case 'Y': out += fmt::format("{:04d}", tm.tm_year + 1900); break;
      case 'm': out += fmt::format("{:02d}", tm.tm_mon + 1); break;
      case 'd': out += fmt::format("{:02d}", tm.tm_mday); break;
      case 'H': out += fmt::format("{:02d}", tm.tm_hour); break;
      case 'M': out += fmt::format("{:02d}", tm.tm_min); break;
      case 'S': out += fmt::format("{:02d}", tm.tm_sec); break;
      case 'f': out += fraction.substr(0, digits); break;
      case 'F': {
        std::string kept = fraction.substr(0, digits);
        while (!kept.empty() && kept.back() == '0') kept.pop_back();
        if (!kept.empty()) out += "." + kept;
        break;
      }
      case 'Z':
        if (offset == 0) {
          out += 'Z';
          break;
        }
        [[fallthrough]];
      case 'z': {
        // The sign is split off first so that both parts are positive: -12600 seconds are 210
        // minutes, written "-0330".
        const long minutes = (offset < 0 ? -offset : offset) / 60;
        out += fmt::format("{}{:02d}{:02d}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        break;
      }
      case 'A':
        out += utc || tm.tm_zone == nullptr ? "UTC" : tm.tm_zone;
        break;
      case '%': out += '%'; break;
      default: out.append(layout.substr(i, j - i + 1)); break;
    }
    // Moves to the last character of the code; the loop's increment then steps past it.
    i = j;
  }
  return out;
}

}  // namespace api::log
