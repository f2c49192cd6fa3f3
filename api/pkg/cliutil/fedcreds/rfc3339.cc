/*
 * Turns time stamps into clock times and back, leaving the reading to the protobuf JSON rules and
 * writing whole seconds in UTC.
 */
#include "api/pkg/cliutil/fedcreds/rfc3339.h"

#include <fmt/format.h>

#include <chrono>

#include <google/protobuf/timestamp.pb.h>

#include "pkg/protojson/scalar_text.h"

namespace api::cliutil::fedcreds {

std::optional<pkg::clock::Time> ParseRFC3339(std::string_view text) {
  google::protobuf::Timestamp t;
  if (!pkg::protojson::TimestampOfText(text, &t)) return std::nullopt;
  return pkg::clock::FromUnix(t.seconds(), t.nanos());
}

std::string FormatRFC3339UTC(pkg::clock::Time t) {
  using namespace std::chrono;
  // Rounds down, not towards zero, so that times before 1970 come out right: half a second before
  // it becomes 1969-12-31T23:59:59Z, with hours, minutes and seconds that are never negative.
  auto secs = floor<seconds>(t);
  auto days = floor<std::chrono::days>(secs);
  year_month_day ymd{days};
  hh_mm_ss hms{secs - days};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

}  // namespace api::cliutil::fedcreds
