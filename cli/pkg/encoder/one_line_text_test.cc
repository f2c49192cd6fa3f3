/*
 * Pins the exact output of the one-line text form and of the cell helpers built on it. The first
 * test is a table of cases, each giving a message in text format and the line expected from
 * OneLineText; the second builds protobuf's own Timestamp and Type and checks the absent, set,
 * list and empty-list forms.
 */
#include "cli/pkg/encoder/one_line_text.h"

#include <vector>

#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/type.pb.h>
#include <gtest/gtest.h>

#include "pkg/protojson/testing/test_schema.h"

namespace cli::encoder {
namespace {

TEST(OneLineTextTest, EveryKindOfField) {
  pkg::protojson::testing::TestSchema schema;
  struct Row {
    const char* name;
    const char* message;  // a test.v1.Folder in text format
    std::string want;
  } rows[] = {
      {"empty", "", ""},
      {"scalars in number order, no braces", "size: 3 folder_id: 'f1' flag: true", "folder_id:\"f1\" size:3 flag:true"},
      {"enum by name", "status: ACTIVE", "status:ACTIVE"},
      {"an enum number the schema lacks", "status: 7", "status:7"},
      {"shortest floats", "ratio: 0.5 share: 0.1", "ratio:0.5 share:0.1"},
      {"exponent form from 1e6 and below 1e-4", "ratio: 1000000 share: 0.00001", "ratio:1e+06 share:1e-05"},
      {"special floats", "ratio: inf share: nan", "ratio:inf share:nan"},
      {"nested messages in braces", "created_at { seconds: 1700000000 nanos: 5 } ttl { seconds: 1 }",
       "created_at:{seconds:1700000000 nanos:5} ttl:{seconds:1}"},
      {"an empty nested message", "ttl {}", "ttl:{}"},
      {"repeated fields once per element", "tags: 'a' tags: 'b' children { name: 'c' } children {}",
       "tags:\"a\" tags:\"b\" children:{name:\"c\"} children:{}"},
      {"maps in key order, empty keys and values shown",
       "labels { key: 'b' value: 'x' } labels { key: 'a' value: '' } sizes { key: 10 value: 1 } sizes { key: 9 }",
       "labels:{key:\"a\" value:\"\"} labels:{key:\"b\" value:\"x\"} sizes:{key:9 value:0} sizes:{key:10 value:1}"},
      {"escapes in strings", R"(name: "q\"b\\n\nt\tc\x01\x7f")", R"(name:"q\"b\\n\nt\tc\x01\x7f")"},
      {"text beyond ASCII as it is, C1 controls escaped", R"(name: "\303\251\302\233")", R"(name:"é\u009b")"},
      {"bytes like strings, a byte of no character escaped", R"(data: "a\377")", R"(data:"a\xff")"},
  };
  // SCOPED_TRACE puts the row's name into a failure message, since all rows share one EXPECT_EQ.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OneLineText(*schema.Parse(row.message)), row.want);
  }
}

TEST(OneLineTextTest, CellsOfMessagesAndLists) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(5);
  EXPECT_EQ(MessageCell(&ts), "seconds:5");
  EXPECT_EQ(MessageCell(nullptr), "<nil>");
  google::protobuf::Type type;
  // Nothing has set source_context yet, so the has getter returns false and the cell is "<nil>",
  // not the "" of a present but empty message.
  EXPECT_EQ(AsMessage(&google::protobuf::Type::has_source_context, &google::protobuf::Type::source_context)(type),
            "<nil>");
  type.mutable_source_context()->set_file_name("f.proto");
  EXPECT_EQ(AsMessage(&google::protobuf::Type::has_source_context, &google::protobuf::Type::source_context)(type),
            "file_name:\"f.proto\"");
  std::vector<google::protobuf::Timestamp> list(2);
  list[0].set_seconds(1);
  list[1].set_seconds(2);
  list[1].set_nanos(3);
  // Elements and fields are parted by the same blank, so nanos:3 belongs to the second element
  // only by its place.
  EXPECT_EQ(MessageListCell(list), "[seconds:1 seconds:2 nanos:3]");
  EXPECT_EQ(MessageListCell(std::vector<google::protobuf::Timestamp>{}), "[]");
  // One empty message adds "" between the brackets, so this list reads the same as an empty one;
  // two would give "[ ]".
  EXPECT_EQ(MessageListCell(std::vector<google::protobuf::Timestamp>(1)), "[]");
}

}  // namespace
}  // namespace cli::encoder
