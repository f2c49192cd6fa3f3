#include "api/pkg/log/time_layout.h"

#include <ctime>

#include <fmt/format.h>

namespace api::log {

namespace {

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool StartsWith(std::string_view s, size_t i, std::string_view p) { return s.substr(i, p.size()) == p; }

bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

void AppendZone(std::string& out, long offset, bool z, bool colon, bool minutes) {
  if (z && offset == 0) {
    out += 'Z';
    return;
  }
  char sign = offset < 0 ? '-' : '+';
  long m = (offset < 0 ? -offset : offset) / 60;
  out += sign;
  out += fmt::format("{:02d}", m / 60);
  if (!minutes) return;
  if (colon) out += ':';
  out += fmt::format("{:02d}", m % 60);
}

}  // namespace

std::string FormatTime(TimePoint t, std::string_view layout, bool utc) {
  using namespace std::chrono;
  auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  int64_t secs = ns_total / 1000000000;
  int64_t nanos = ns_total % 1000000000;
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
  long offset = utc ? 0 : tm.tm_gmtoff;
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;

  std::string out;
  out.reserve(layout.size() + 8);
  size_t i = 0;
  while (i < layout.size()) {
    auto take = [&](std::string_view tok) {
      if (!StartsWith(layout, i, tok)) return false;
      i += tok.size();
      return true;
    };
    char c = layout[i];
    if ((c == '.' || c == ',') && (IsDigit(layout, i + 1)) && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
      char d = layout[i + 1];
      size_t j = i + 1;
      while (j < layout.size() && layout[j] == d) ++j;
      if (!IsDigit(layout, j)) {
        size_t n = std::min<size_t>(j - i - 1, 9);
        std::string digits = fmt::format("{:09d}", nanos).substr(0, n);
        if (d == '9') {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          if (!digits.empty()) {
            out += c;
            out += digits;
          }
        } else {
          out += c;
          out += digits;
        }
        i = j;
        continue;
      }
    }
    if (take("January")) {
      out += kMonths[tm.tm_mon];
    } else if (take("Jan")) {
      out += kMonths[tm.tm_mon].substr(0, 3);
    } else if (take("Monday")) {
      out += kDays[tm.tm_wday];
    } else if (take("Mon")) {
      out += kDays[tm.tm_wday].substr(0, 3);
    } else if (take("MST")) {
      out += utc ? "UTC" : (tm.tm_zone != nullptr ? tm.tm_zone : "");
    } else if (take("2006")) {
      out += fmt::format("{:04d}", tm.tm_year + 1900);
    } else if (take("002")) {
      out += fmt::format("{:03d}", tm.tm_yday + 1);
    } else if (take("01")) {
      out += fmt::format("{:02d}", tm.tm_mon + 1);
    } else if (take("02")) {
      out += fmt::format("{:02d}", tm.tm_mday);
    } else if (take("03")) {
      out += fmt::format("{:02d}", hour12);
    } else if (take("04")) {
      out += fmt::format("{:02d}", tm.tm_min);
    } else if (take("05")) {
      out += fmt::format("{:02d}", tm.tm_sec);
    } else if (take("06")) {
      out += fmt::format("{:02d}", (tm.tm_year + 1900) % 100);
    } else if (take("15")) {
      out += fmt::format("{:02d}", tm.tm_hour);
    } else if (take("_2")) {
      out += fmt::format("{:2d}", tm.tm_mday);
    } else if (take("PM")) {
      out += tm.tm_hour >= 12 ? "PM" : "AM";
    } else if (take("pm")) {
      out += tm.tm_hour >= 12 ? "pm" : "am";
    } else if (take("Z07:00")) {
      AppendZone(out, offset, true, true, true);
    } else if (take("Z0700")) {
      AppendZone(out, offset, true, false, true);
    } else if (take("Z07")) {
      AppendZone(out, offset, true, false, false);
    } else if (take("-07:00")) {
      AppendZone(out, offset, false, true, true);
    } else if (take("-0700")) {
      AppendZone(out, offset, false, false, true);
    } else if (take("-07")) {
      AppendZone(out, offset, false, false, false);
    } else if (take("1")) {
      out += fmt::format("{}", tm.tm_mon + 1);
    } else if (take("2")) {
      out += fmt::format("{}", tm.tm_mday);
    } else if (take("3")) {
      out += fmt::format("{}", hour12);
    } else if (take("4")) {
      out += fmt::format("{}", tm.tm_min);
    } else if (take("5")) {
      out += fmt::format("{}", tm.tm_sec);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace api::log
