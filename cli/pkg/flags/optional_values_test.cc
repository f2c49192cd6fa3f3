/*
 * Feeds texts to the optional flag values, through Set or a whole FlagSet parse, and checks both
 * the protobuf message they store and the text they print back. A MessageSlot leads each value to
 * its target, which is either a std::optional or a named field of a message, and an empty text
 * makes that target absent again. Refused texts are checked by their full error wording or its
 * start. The timestamp forms are measured against a fake clock, and the RFC 3339 formatter they
 * print through is checked by itself at the end.
 */
#include "cli/pkg/flags/optional_values.h"

#include <gtest/gtest.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/wrappers.pb.h>

#include "api/pkg/pfmask/testing/test_schema.h"
#include "cli/pkg/flags/clock_time.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {
namespace {

using google::protobuf::Message;
using api::pfmask::testing::TestSchema;

// Parses the words with a fresh flag set that `bind` fills.
fendral::errors::Error ParseWith(const std::function<void(pkg::cmdline::FlagSet&)>& bind,
                                 std::vector<std::string> args) {
  // The flag set is new on each call, so what carries over from one parse to the next is just the
  // target that `bind` captures. BoolWrapper counts on this when it sets, changes and clears the
  // same `v`.
  pkg::cmdline::FlagSet fs("test");
  bind(fs);
  return fs.Parse(args);
}

int64_t Int(const Message& m, const char* field) {
  const auto* f = m.GetDescriptor()->FindFieldByName(field);
  return f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT64 ? m.GetReflection()->GetInt64(m, f)
                                                                          : m.GetReflection()->GetInt32(m, f);
}

TEST(WrapperValuesTest, BoolWrapper) {
  std::optional<google::protobuf::BoolValue> v;
  auto bind = [&](pkg::cmdline::FlagSet& fs) { BoolWrapperVar(fs, MessageSlot::Of(&v), "flag", nullptr, ""); };
  ASSERT_EQ(ParseWith(bind, {"--flag"}), nullptr);  // bare means true
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->value());
  // A single letter is a boolean here, while the word "yes" below is not.
  ASSERT_EQ(ParseWith(bind, {"--flag=F"}), nullptr);
  EXPECT_FALSE(v->value());
  ASSERT_EQ(ParseWith(bind, {"--flag="}), nullptr);  // empty makes it absent
  EXPECT_FALSE(v.has_value());
  auto err = ParseWith(bind, {"--flag=yes"});
  ASSERT_NE(err, nullptr);
  // The parse puts the argument and the flag's name in front, and the value's own error follows
  // after the colon.
  EXPECT_EQ(err->Text(), "invalid argument \"yes\" for \"--flag\" flag: cannot parse \"yes\" as a boolean: invalid syntax");
}

TEST(WrapperValuesTest, PrintedFormsAndDefaults) {
  google::protobuf::Int64Value def;
  // A default is handed over as a message and shows up as the flag's printed default, "-42". With
  // a null default the target starts absent and prints as "".
  def.set_value(-42);
  std::optional<google::protobuf::Int64Value> count;
  std::optional<google::protobuf::DoubleValue> ratio;
  std::optional<google::protobuf::BoolValue> flag;
  pkg::cmdline::FlagSet fs("test");
  Int64WrapperVar(fs, MessageSlot::Of(&count), "count", &def, "");
  DoubleWrapperVar(fs, MessageSlot::Of(&ratio), "ratio", nullptr, "");
  BoolWrapperVar(fs, MessageSlot::Of(&flag), "flag", nullptr, "");
  EXPECT_EQ(fs.Lookup("count")->def_value, "-42");
  EXPECT_EQ(fs.Lookup("ratio")->def_value, "");
  EXPECT_EQ(fs.Lookup("count")->value->Type(), "int64");
  // The type names shown in help are "float64" and "bool", not the names of the protobuf wrappers.
  EXPECT_EQ(fs.Lookup("ratio")->value->Type(), "float64");
  EXPECT_EQ(fs.Lookup("flag")->value->Type(), "bool");
  ASSERT_EQ(fs.Parse({"--ratio=1e6", "--flag=false"}), nullptr);
  // A double prints in its shortest form with a signed exponent of at least two digits, so 1e6
  // comes back as 1e+06, while 0.5 stays plain.
  EXPECT_EQ(fs.Lookup("ratio")->value->String(), "1e+06");
  EXPECT_EQ(fs.Lookup("flag")->value->String(), "false");
  ASSERT_EQ(fs.Set("ratio", "0.5"), nullptr);
  EXPECT_EQ(fs.Lookup("ratio")->value->String(), "0.5");
}

TEST(WrapperValuesTest, Int64Errors) {
  std::optional<google::protobuf::Int64Value> v;
  Int64WrapperValue value(MessageSlot::Of(&v));
  // The first text is 2^63, one above the largest int64. Its digits are well formed, so the error
  // is about range and not syntax. A leading blank is not trimmed away.
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"9223372036854775808", "cannot parse \"9223372036854775808\" as an integer: value out of range"},
      {" 5", "cannot parse \" 5\" as an integer: invalid syntax"},
      {"0x10", "cannot parse \"0x10\" as an integer: invalid syntax"},  // decimal only
  };
  for (const auto& c : cases) {
    auto err = value.Set(c.text);
    ASSERT_NE(err, nullptr) << c.text;
    EXPECT_EQ(err->Text(), c.want);
  }
  // The lowest int64 has a magnitude of 2^63, which is the very number refused above without its
  // sign. Reading the digits as a positive int64 and negating them afterwards would fail here.
  ASSERT_EQ(value.Set("-9223372036854775808"), nullptr);
  EXPECT_EQ(v->value(), INT64_MIN);
}

TEST(WrapperValuesTest, BindsToMessageFieldsByReflection) {
  auto options = TestSchema::Get().New("flagstest.Options");
  pkg::cmdline::FlagSet fs("test");
  // These slots write into `options` through reflection, so the message must outlive the flag
  // set's use of them. The debug string leaves out absent fields and so shows which ones are
  // present.
  Int64WrapperVar(fs, MessageSlot::Field(options.get(), "count"), "count", nullptr, "");
  DurationVar(fs, MessageSlot::Field(options.get(), "ttl"), "ttl", nullptr, "");
  ASSERT_EQ(fs.Parse({"--count", "7", "--ttl=-1.5s"}), nullptr);
  // Both parts of a protobuf Duration carry the same sign, so -1.5s is stored as -1 second and
  // -500000000 nanos, not as -2 seconds and a positive rest.
  EXPECT_EQ(options->ShortDebugString(), "count { value: 7 } ttl { seconds: -1 nanos: -500000000 }");
  // An empty text clears the one field its flag is bound to, and `count` keeps its 7.
  ASSERT_EQ(fs.Set("ttl", ""), nullptr);
  EXPECT_EQ(options->ShortDebugString(), "count { value: 7 }");
}

TEST(DurationValueTest, SetAndString) {
  std::optional<google::protobuf::Duration> d;
  DurationValue value(MessageSlot::Of(&d));
  struct Case {
    const char* text;
    int64_t seconds;
    int32_t nanos;
    const char* printed;
  } cases[] = {
      {"90m", 5400, 0, "1h30m0s"},
      {"-1.5s", -1, -500000000, "-1.5s"},
      {"0", 0, 0, "0s"},
      {"1.5ms", 0, 1500000, "1.5ms"},
  };
  // The order of the cases matters: the last one leaves 1.5ms in the value, and the loop after
  // this one expects to find it there.
  for (const auto& c : cases) {
    ASSERT_EQ(value.Set(c.text), nullptr) << c.text;
    EXPECT_EQ(d->seconds(), c.seconds) << c.text;
    EXPECT_EQ(d->nanos(), c.nanos) << c.text;
    EXPECT_EQ(value.String(), c.printed);
  }
  // "1d" has a unit that durations lack and "5" has no unit at all. The bare "0" above is the one
  // number accepted without a unit here.
  for (const char* bad : {"1d", "5"}) {
    ASSERT_NE(value.Set(bad), nullptr) << bad;
    EXPECT_EQ(value.String(), "1.5ms") << "a failed Set keeps the value";
  }
  EXPECT_EQ(value.Type(), "duration");
}

TEST(TimeOfDayValueTest, SetAndErrors) {
  auto options = TestSchema::Get().New("flagstest.Options");
  auto value = NewTimeOfDayValue(MessageSlot::Field(options.get(), "at"), nullptr);
  // The `at` field is absent until the first Set, and an absent time prints as an empty text.
  EXPECT_EQ(value->String(), "");
  // The hour may have a single digit, but minutes may not, as "9:3:00" shows below. The zero
  // seconds do not appear in the debug string.
  ASSERT_EQ(value->Set("9:30:00"), nullptr);
  EXPECT_EQ(options->ShortDebugString(), "at { hours: 9 minutes: 30 }");
  ASSERT_EQ(value->Set("15:04:05.123"), nullptr);  // the fraction is dropped
  EXPECT_EQ(value->String(), "hours:15 minutes:4 seconds:5");
  struct Case {
    const char* text;
    const char* cause;
  } cases[] = {
      {"09:30", "invalid time \"09:30\": \":\" must stand at the end (the form is HH:MM:SS)"},
      {"24:00:00", "invalid time \"24:00:00\": the hour is outside its range"},
      {"9:3:00", "invalid time \"9:3:00\": two-digit minutes must stand at \"3:00\" (the form is HH:MM:SS)"},
      {"10:00:00 ", "invalid time \"10:00:00 \": \" \" follows the end of the time"},
  };
  for (const auto& c : cases) {
    auto err = value->Set(c.text);
    ASSERT_NE(err, nullptr) << c.text;
    // A badly written time is the user's error, so it must keep that kind as well as its wording.
    EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
    EXPECT_EQ(err->Text(), std::string("invalid timeofday: \"") + c.text +
                               "\"\nExpect time of day in format HH:MM:SS, example:  15:04:05\nError: " + c.cause);
  }
  // The four refused texts left the time set before the loop in place.
  EXPECT_EQ(value->String(), "hours:15 minutes:4 seconds:5");
  ASSERT_EQ(value->Set(""), nullptr);
  EXPECT_EQ(options->ShortDebugString(), "");
}

// A secret value is hidden where the errors quote it, a part of it too; the
// errors' own words stay whole.
TEST(TimeOfDayValueTest, ASecretTimeIsHiddenWhereTheErrorsQuoteIt) {
  auto options = TestSchema::Get().New("flagstest.Options");
  pkg::cmdline::FlagSet fs("test");
  // Var returns the flag, which is marked secret before the parse so that the error is already
  // made with its value hidden.
  fs.Var(NewTimeOfDayValue(MessageSlot::Field(options.get(), "at"), nullptr), "at", "", "")->secret = true;
  // The text is one letter that the message's own words contain too, as in "timeofday" and
  // "format". Replacing each "t" in the finished message would spoil those words, so just the four
  // quoted places may change.
  auto err = fs.Parse({"--at", "t"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "invalid argument \"*** hidden ***\" for \"--at\" flag: invalid timeofday: \"*** hidden ***\"\n"
            "Expect time of day in format HH:MM:SS, example:  15:04:05\n"
            "Error: invalid time \"*** hidden ***\": hour must stand at \"*** hidden ***\" (the form is "
            "HH:MM:SS)");
}

// The clock stands at noon UTC, so that 11:00:00 has already passed today and 13:00:00 is still to
// come.
class TimestampValueTest : public ::testing::Test {
 protected:
  // 2024-05-10T12:00:00Z
  static constexpr int64_t kNow = 1715342400;
  pkg::clock::FakeClock clock_{pkg::clock::Time(std::chrono::seconds(kNow))};

  // The seconds stored for `text`, or the error text.
  std::string Set(const std::string& text, bool future) {
    // The target is new on each call, so "absent" means that this text stored nothing, not that an
    // older value was cleared.
    std::optional<google::protobuf::Timestamp> ts;
    TimestampValue value(MessageSlot::Of(&ts), &clock_);
    value.set_future_mode(future);
    if (auto err = value.Set(text)) return err->Text();
    // Nanos are added to the result when they are not zero. They count forward from the stored
    // second, so 11:00:00.25 reads as -3600 plus 250000000ns.
    return ts ? std::to_string(ts->seconds() - kNow) + (ts->nanos() ? "+" + std::to_string(ts->nanos()) + "ns" : "")
              : "absent";
  }
};

TEST_F(TimestampValueTest, Forms) {
  // A bare duration points back from now, or forward in future mode, and "ago" points back in
  // both. A minus sign turns the direction round, so "-1h" lands 3600 seconds ahead. A clock time
  // keeps today's date unless it is still to come and future mode is off: 13:00:00 then means
  // yesterday, 3600 - 86400 = -82800. With the largest offset, 15:00 is three hours past noon less
  // 23:59, which is -75540.
  struct Case {
    const char* text;
    bool future;
    std::string want;  // seconds relative to now
  } cases[] = {
      {"  2h  ", false, "-7200"},
      {"2h ago", false, "-7200"},
      {"2h", true, "7200"},
      {"2h ago", true, "-7200"},
      {"-1h", false, "3600"},
      {"13:00:00", false, std::to_string(3600 - 86400)},  // later today: yesterday's date
      {"13:00:00", true, "3600"},
      {"11:00:00", false, "-3600"},
      {"11:00:00", true, "-3600"},  // passed, but stays on today
      {"11:00:00.25", false, "-3600+250000000ns"},
      {"2024-05-10T15:00:00+03:00", false, "0"},
      {"2024-05-10T12:00:01.5Z", false, "1+500000000ns"},
      {"2024-05-10t12:00:01.5z", false, "1+500000000ns"},  // RFC 3339 lets both letters be lower case
      {"2024-05-10T15:00:00+23:59", false, std::to_string(3 * 3600 - 23 * 3600 - 59 * 60)},  // the largest offset
      {"", false, "absent"},
  };
  for (const auto& c : cases) EXPECT_EQ(Set(c.text, c.future), c.want) << c.text;
}

TEST_F(TimestampValueTest, InvalidTextIsUserError) {
  // The blanks around the text are gone from the quoted form, so it is trimmed before it is read.
  // The blank inside it, where RFC 3339 text here needs a "T", is what makes it invalid.
  std::string text = Set(" 2024-01-02 03:04:05Z ", false);
  EXPECT_EQ(text,
            "invalid timestamp: \"2024-01-02 03:04:05Z\"\nExpect: timestamp in HH:MM:SS format or RFC-3339, or "
            "duration since now.\nExamples: '15:04:05', '2006-01-02T15:04:05Z', '2h', '3h30m ago'");
  // An RFC 3339 time is read as a document's is: a zone offset's hours run
  // from 00 to 23 and its minutes from 00 to 59.
  for (const char* bad :
       {"2024-02-30T00:00:00Z", "2024-01-02T03:04:05", "2024-13-01T00:00:00Z", "2024-01-02T03:04:05+0300",
        "24-01-02T03:04:05Z", "2027-01-03T00:00:00+03:60", "2027-01-03T00:00:00+24:00", "2027-01-03T00:00:00-24:00"}) {
    // Searching backwards from position 0 can match just at the start, so this checks the prefix
    // and leaves the help text after it alone.
    EXPECT_EQ(Set(bad, false).rfind("invalid timestamp: \"" + std::string(bad) + "\"\n", 0), 0u) << bad;
  }
}

TEST_F(TimestampValueTest, PrintsRFC3339InUTC) {
  google::protobuf::Timestamp def;
  def.set_seconds(1704164645);  // 2024-01-02T03:04:05Z
  // The 999 nanos do not show in the printed default, which stops at whole seconds.
  def.set_nanos(999);
  std::optional<google::protobuf::Timestamp> ts;
  pkg::cmdline::FlagSet fs("test");
  // Future mode has no effect on a full timestamp, since the text already names its date.
  TimestampVar(fs, MessageSlot::Of(&ts), "since", &def, "", FutureMode());
  EXPECT_EQ(fs.Lookup("since")->def_value, "2024-01-02T03:04:05Z");
  ASSERT_EQ(fs.Parse({"--since=2024-01-02T03:04:05+03:00"}), nullptr);
  // 03:04:05 at +03:00 is 00:04:05 in UTC, three hours before the default. The offset is used up
  // in the reading, and the value prints in UTC.
  EXPECT_EQ(ts->seconds(), 1704164645 - 3 * 3600);
  EXPECT_EQ(fs.Lookup("since")->value->String(), "2024-01-02T00:04:05Z");
}

TEST(ClockTimeTest, FormatsRFC3339InUTC) {
  EXPECT_EQ(FormatRFC3339UTC(0), "1970-01-01T00:00:00Z");
  // A second before the epoch has to round down to the previous day, which division toward zero
  // would miss.
  EXPECT_EQ(FormatRFC3339UTC(-1), "1969-12-31T23:59:59Z");
  // 2000 is divisible by 400, so it is a leap year although it ends a century.
  EXPECT_EQ(FormatRFC3339UTC(951782400), "2000-02-29T00:00:00Z");
}

}  // namespace
}  // namespace cli::flags
