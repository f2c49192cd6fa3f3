#include "cli/pkg/encoder/cells.h"

#include <fmt/format.h>

namespace cli::encoder {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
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

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// "YYYY-MM-DD HH:MM:SS" of the instant, and its milliseconds. Whole seconds
// of `nanos` are carried into the time of day, not into `secs`, so that a
// stamp at either end of the seconds' range does not wrap.
std::string DateTime(int64_t secs, int64_t nanos, int* millis) {
  const int64_t carry = FloorDiv(nanos, 1000000000);
  nanos -= carry * 1000000000;
  int64_t days = FloorDiv(secs, 86400);
  // The remainder is taken directly: days * 86400 leaves the range for the
  // earliest seconds.
  int64_t rem = secs % 86400;
  if (rem < 0) rem += 86400;
  rem += carry;
  days += FloorDiv(rem, 86400);
  rem -= FloorDiv(rem, 86400) * 86400;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  *millis = static_cast<int>(nanos / 1000000);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", year, month, day, rem / 3600, rem / 60 % 60,
                     rem % 60);
}

const google::protobuf::Timestamp* Present(const google::protobuf::Timestamp& ts) {
  return &ts == &google::protobuf::Timestamp::default_instance() ? nullptr : &ts;
}

}  // namespace

std::string PrintTimestamp(const google::protobuf::Timestamp* ts) {
  // An unset field's accessor hands out the default instance.
  if (!ts || ts == &google::protobuf::Timestamp::default_instance()) return "";
  int millis;
  return DateTime(ts->seconds(), ts->nanos(), &millis);
}

std::string PrintTimestamp(const google::protobuf::Timestamp& ts) { return PrintTimestamp(&ts); }

std::string PrintTimestampISO8601(const google::protobuf::Timestamp* ts) {
  int millis;
  std::string text = ts ? DateTime(ts->seconds(), ts->nanos(), &millis) : DateTime(0, 0, &millis);
  return fmt::format("{}.{:03d}+00", text, millis);
}

std::string PrintTimestampISO8601(const google::protobuf::Timestamp& ts) {
  return PrintTimestampISO8601(Present(ts));
}

std::string PrintHumanReadableSize(int64_t size) {
  static const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  uint64_t n = static_cast<uint64_t>(size);
  if (n <= 1024) return fmt::format("{} B", n);
  int unit = 0;
  uint64_t divisor = 1024;
  while (unit < 5 && n > divisor * 1024) {
    divisor *= 1024;
    ++unit;
  }
  return fmt::format("{:.1f} {}", static_cast<double>(n) / static_cast<double>(divisor), kUnits[unit]);
}

std::string PrintInt64Value(const google::protobuf::Int64Value* v) { return std::to_string(v ? v->value() : 0); }

std::string PrintInt64Value(const google::protobuf::Int64Value& v) { return std::to_string(v.value()); }

}  // namespace cli::encoder
