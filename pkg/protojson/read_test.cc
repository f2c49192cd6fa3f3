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
      // A fault before the NUL or the nesting past the bound comes first.
      {"[{\"description\": \"d\",, \"x\": 1}]\0"s, "not valid JSON at byte 22"},
      {"[1,,\0"s, "not valid JSON at byte 4"},
      {"[tru\0e]"s, "not valid JSON at byte 5"},
      {"{\"a\" 1, \"b\": " + std::string(kMaxNesting + 1, '['), "not valid JSON at byte 6"},
      {"[1, " + std::string(kMaxNesting, '['), "document nested deeper than 256 levels at byte 260"},
      // A byte that is not UTF-8 is named at its own place, before a later
      // NUL and not after an earlier fault.
      {"[\"a\xE2\x28\"]\0"s, "not valid UTF-8 at byte 4"},
      {"[\xFF]", "not valid UTF-8 at byte 2"},
      {"[1,,\"\xFF\"]", "not valid JSON at byte 4"},
      {"[\"\xC3\xA9\"]x", "not valid JSON at byte 7"},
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
  EXPECT_NE(fendral::errors::As<NotUTF8Error>(Read<nlohmann::json>("[\"\xFF\"]").error()), nullptr);
  EXPECT_EQ(fendral::errors::As<NotUTF8Error>(Read<nlohmann::json>("[1,,\"\xFF\"]").error()), nullptr);
}

// A text that starts with a byte order mark is refused by every reader of
// JSON text, naming the encoding the mark names.
TEST(ReadTest, NamesAByteOrderMark) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"\xEF\xBB\xBF{}", "the text starts with a UTF-8 byte order mark"},
      {"\xFF\xFE{\0}\0"s, "the text starts with a UTF-16 little-endian byte order mark"},
      {"\xFE\xFF\0{\0}"s, "the text starts with a UTF-16 big-endian byte order mark"},
      {"\xFF\xFE\0\0{\0\0\0}\0\0\0"s, "the text starts with a UTF-32 little-endian byte order mark"},
      {"\0\0\xFE\xFF\0\0\0{\0\0\0}"s, "the text starts with a UTF-32 big-endian byte order mark"},
      // U+FEFF anywhere else is a character like another.
      {" \xEF\xBB\xBF{}", "not valid JSON at byte 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto read = Read<nlohmann::json>(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error()->Text(), c.error);
    if (c.text.front() == ' ') continue;
    auto parsed = ParseJson(c.text);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error()->Text(), c.error);
  }
}

}  // namespace
}  // namespace pkg::protojson
