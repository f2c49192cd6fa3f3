#include "pkg/protojson/read.h"

#include <gtest/gtest.h>

#include "pkg/protojson/json_text.h"

namespace pkg::protojson {
namespace {

// The JSON library's reading takes the whole text: what follows a NUL byte,
// which the library alone would take for the end, is not left unread.
TEST(ReadTest, TakesTheWholeText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string error;  // empty: read
  } cases[] = {
      {" {\"a\":[1,2]}\n", ""},
      {"{\"a\":1}\0garbage{"s, "not valid JSON at byte 8"},
      {"[1]\0"s, "not valid JSON at byte 4"},
      // A NUL is refused where an escape would skip it, and inside a string.
      {"[\"a\\\0\"]"s, "not valid JSON at byte 5"},
      {"\"\0\""s, "not valid JSON at byte 2"},
      {"[1]x", "not valid JSON at byte 4"},
      {"", "not valid JSON at byte 1"},
      {std::string(kMaxNesting + 1, '['), "document nested deeper than 256 levels at byte 257"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto read = Read<nlohmann::json>(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error()->Text(), c.error);
    auto ordered = Read<nlohmann::ordered_json>(c.text);
    EXPECT_EQ(ordered.ok() ? "" : ordered.error()->Text(), c.error);
  }
}

}  // namespace
}  // namespace pkg::protojson
