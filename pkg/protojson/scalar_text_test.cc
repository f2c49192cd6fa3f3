#include "pkg/protojson/scalar_text.h"

#include <gtest/gtest.h>

namespace pkg::protojson {
namespace {

// RFC 3339's own grammar: "T" and "Z" in either case, a fraction of any
// length; the range is judged on the instant, not on the year written.
TEST(TimestampOfTextTest, GrammarAndRange) {
  struct Case {
    const char* text;
    bool read;
    int64_t seconds = 0;
    int32_t nanos = 0;
  };
  const Case cases[] = {
      {"2027-01-03T10:00:00Z", true, 1798970400},
      {"2027-01-03t10:00:00z", true, 1798970400},
      {"2027-01-03t13:00:00+03:00", true, 1798970400},
      {"2027-01-03T10:00:00.1234567891Z", true, 1798970400, 123456789},
      {"0001-01-01T00:00:00Z", true, -62135596800},
      {"0000-12-31T23:59:59-00:01", true, -62135596741},  // 0001-01-01T00:00:59Z
      {"9999-12-31T23:59:59.999999999Z", true, 253402300799, 999999999},
      {"0000-12-31T23:59:59Z", false},
      {"0000-02-29T00:00:00Z", false},  // a leap day of year 0, still before year 1
      {"9999-12-31T23:59:59-00:01", false},
      {"2027-01-03 10:00:00Z", false},
      {"2027-01-03x10:00:00Z", false},
      {"2027-01-03T10:00:00", false},
      {"2027-01-03T10:00:00.Z", false},
  };
  for (const auto& c : cases) {
    google::protobuf::Timestamp t;
    ASSERT_EQ(TimestampOfText(c.text, &t), c.read) << c.text;
    if (!c.read) continue;
    EXPECT_EQ(t.seconds(), c.seconds) << c.text;
    EXPECT_EQ(t.nanos(), c.nanos) << c.text;
  }
}

}  // namespace
}  // namespace pkg::protojson
