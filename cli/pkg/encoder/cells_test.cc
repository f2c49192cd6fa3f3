/*
 * Checks the cell formatters against fixed texts, first the print functions on their own and then
 * the getters that join a field accessor to a formatter. The cases sit on the edges where
 * arithmetic or identity decides the result: unit boundaries, the ends of the 64-bit seconds'
 * range, and the default instance standing for an absent timestamp.
 */
#include "cli/pkg/encoder/cells.h"

#include <limits>
#include <map>

#include <google/protobuf/type.pb.h>
#include <gtest/gtest.h>

namespace cli::encoder {
namespace {

using google::protobuf::Int64Value;
using google::protobuf::Timestamp;

TEST(CellsTest, HumanReadableSize) {
  struct Case {
    int64_t size;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1024, "1024 B"},
      {1025, "1.0 KB"},
      {1048576, "1024.0 KB"},  // exactly 1024² does not exceed it
      {1572864, "1.5 MB"},
      {int64_t(5) << 40, "5.0 TB"},
      {int64_t(1) << 40, "1024.0 GB"},
      {-1, "16.0 EB"},  // read as unsigned
  };
  for (const auto& c : cases) EXPECT_EQ(PrintHumanReadableSize(c.size), c.text) << c.size;
}

TEST(CellsTest, Timestamps) {
  Timestamp ts;
  ts.set_seconds(1680674828);
  ts.set_nanos(120999999);
  EXPECT_EQ(PrintTimestamp(&ts), "2023-04-05 06:07:08");
  EXPECT_EQ(PrintTimestampISO8601(&ts), "2023-04-05 06:07:08.120+00");
  EXPECT_EQ(PrintTimestamp(nullptr), "");
  EXPECT_EQ(PrintTimestamp(Timestamp::default_instance()), "");
  EXPECT_EQ(PrintTimestamp(&Timestamp::default_instance()), "") << "an unset field, by pointer";
  EXPECT_EQ(PrintTimestampISO8601(nullptr), "1970-01-01 00:00:00.000+00");
  Timestamp before_epoch;
  // Days are floored, so -1 is day -1 with 86399 seconds left, not day 0 with a negative time.
  before_epoch.set_seconds(-1);
  EXPECT_EQ(PrintTimestamp(before_epoch), "1969-12-31 23:59:59");
  // A server's stamp at the ends of the seconds' range, its nanoseconds past
  // a whole second, is that many seconds on, not a wrapped time.
  Timestamp last;
  // This second falls at 15:30:07; the two whole seconds in the nanoseconds make it 15:30:09.
  last.set_seconds(std::numeric_limits<int64_t>::max());
  last.set_nanos(2000000000);
  EXPECT_EQ(PrintTimestamp(last), "292277026596-12-04 15:30:09");
  Timestamp first;
  first.set_seconds(std::numeric_limits<int64_t>::min());
  first.set_nanos(-1000000000);
  EXPECT_EQ(PrintTimestamp(first), "-292277022657-01-27 08:29:51");
  Timestamp midnight;
  midnight.set_seconds(86399);
  midnight.set_nanos(1500000000);
  EXPECT_EQ(PrintTimestampISO8601(&midnight), "1970-01-02 00:00:00.500+00") << "the carry crosses midnight";
}

TEST(CellsTest, Int64Value) {
  EXPECT_EQ(PrintInt64Value(nullptr), "0");
  Int64Value v;
  v.set_value(-12);
  EXPECT_EQ(PrintInt64Value(v), "-12");
}

TEST(CellsTest, ComposedGetters) {
  google::protobuf::Type type;
  type.add_oneofs("a");
  type.add_oneofs("b");
  EXPECT_EQ(CommaSeparated(&google::protobuf::Type::oneofs)(type), "a, b");
  EXPECT_EQ(CommaSeparated(&google::protobuf::Type::oneofs)(google::protobuf::Type()), "");

  using Row = std::map<std::string, std::string>;
  // The row type is spelled out because a lambda, unlike a member pointer, gives nothing to deduce
  // it from.
  EXPECT_EQ(KeyVal<Row>([](const Row& r) { return r; })(Row{{"k", "v"}, {"x", "y"}}), "k=v, x=y");

  Timestamp ts;
  ts.set_seconds(86400);
  // The lambda returns a reference because absence is told by address: a copy of the default
  // instance would print as the epoch instead of empty text.
  EXPECT_EQ(AsTimestamp<Timestamp>([](const Timestamp& t) -> const Timestamp& { return t; })(ts),
            "1970-01-02 00:00:00");
  EXPECT_EQ(AsHumanReadableSize(&Int64Value::value)(Int64Value()), "0 B");
  EXPECT_EQ(Compose(&google::protobuf::Type::name, [](const std::string& s) { return "<" + s + ">"; })(type), "<>");
}

}  // namespace
}  // namespace cli::encoder
