// The text forms of the group: a server log record's line and the cells of
// the external dictionaries' table.
#include <gtest/gtest.h>

#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "zarvok/cloud/mdb/clickhouse/v1/config/clickhouse.pb.h"

namespace cli::public_::mdb::clickhouse {
namespace {

using Dict = ::zarvok::cloud::mdb::clickhouse::v1::config::ClickhouseConfig::ExternalDictionary;

// Both cases compare the whole line, so a changed space or bracket fails them. The first host is
// cut at its first dot, while a host without a dot is kept whole. Absent columns keep their
// brackets, and the percent sign in "50% done" has to come through as plain text.
TEST(ClickhouseLogLineTest, Lines) {
  google::protobuf::Timestamp at;
  // 1684310950 is 19494 whole days and 29350 seconds, which is 08:09:10 on 2023-05-17 in UTC; the
  // nanoseconds appear as .123.
  at.set_seconds(1684310950);
  at.set_nanos(123000000);
  struct Case {
    const char* name;
    // Null stands for a record without a time. The pointer is borrowed from the local above, which
    // outlives the loop.
    const google::protobuf::Timestamp* timestamp;
    std::map<std::string, std::string> message;
    std::string line;
  };
  const Case cases[] = {
      {"the host's first label and every column",
       &at,
       {{"hostname", "rc1a-abc.cluster-1.db.internal"},
        {"thread", "42"},
        {"query_id", "q1"},
        {"severity", "Information"},
        {"component", "executeQuery"},
        {"message", "Read 1 rows"}},
       "rc1a-abc: 2023-05-17 08:09:10.123+00 [ 42 ] {q1} <Information> executeQuery: Read 1 rows"},
      {"a bare host, missing columns empty, no time the epoch",
       nullptr,
       {{"hostname", "host-2"}, {"message", "50% done"}},
       "host-2: 1970-01-01 00:00:00.000+00 [  ] {} <> : 50% done"},
  };
  for (const Case& c : cases) {
    engine::LogRecord record{.timestamp = c.timestamp, .message = c.message};
    EXPECT_EQ(FormatClickhouseLogLine(record), c.line) << c.name;
  }
}

TEST(ClickhouseDictionaryCellsTest, Cells) {
  Dict mysql;
  auto* source = mysql.mutable_mysql_source();
  source->set_db("shop");
  source->set_table("a<b>&c");
  source->set_port(3306);
  // Set here and on the replica, yet absent from the expected cell, so printing either password
  // fails the exact comparison.
  source->set_password("never-shown");
  auto* replica = source->add_replicas();
  replica->set_host("replica-1");
  replica->set_priority(1);
  replica->set_password("never-shown-either");
  mysql.mutable_lifetime_range()->set_min(10);
  mysql.mutable_lifetime_range()->set_max(20);
  mysql.mutable_structure()->mutable_id()->set_name("id");
  auto* attribute = mysql.mutable_structure()->add_attributes();
  attribute->set_name("price");
  attribute->set_type("UInt64");
  attribute->set_hierarchical(true);
  mysql.mutable_layout()->set_type(Dict::Layout::HASHED);
  // With nothing set, the source, structure and layout read UNKNOWN, but the lifetime falls back
  // to a Fixed value of 0.
  Dict bare;
  struct Case {
    const Dict* dict;
    const char* column;
    std::string cell;
  };
  const Case cases[] = {
      {&mysql, "SOURCE",
       "KIND: MySQL, {\n\"database\": \"shop\",\n\"invalidate_query\": \"\",\n\"port\": 3306,\n\"replicas\": [\n"
       "{\n\"host\": \"replica-1\",\n\"priority\": 1\n}\n],\n\"table\": \"a\\u003cb\\u003e\\u0026c\",\n"
       "\"user\": \"\",\n\"where\": \"\"\n}"},
      {&mysql, "STRUCTURE",
       "{\n\"id\": {\n\"name\": \"id\"\n},\n\"attributes\": [\n{\n\"name\": \"price\",\n\"type\": \"UInt64\",\n"
       "\"hierarchical\": true\n}\n]\n}"},
      {&mysql, "LIFETIME", "{\n\"kind\": \"Range\",\n\"max\": 20,\n\"min\": 10\n}"},
      {&mysql, "LAYOUT TYPE", "HASHED"},
      {&bare, "SOURCE", "UNKNOWN"},
      {&bare, "STRUCTURE", "UNKNOWN"},
      {&bare, "LIFETIME", "{\n\"kind\": \"Fixed\",\n\"value\": 0\n}"},
      {&bare, "LAYOUT TYPE", "UNKNOWN"},
  };
  for (const Case& c : cases) EXPECT_EQ(DictionaryCellJson(*c.dict, c.column), c.cell) << c.column;
}

}  // namespace
}  // namespace cli::public_::mdb::clickhouse
