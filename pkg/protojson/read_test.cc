#include "pkg/protojson/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "pkg/protojson/json_text.h"
#include "tests/support/damaged_texts.h"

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

// A number past a double's range is read as a number: the infinity of its
// sign, at its place among the others; the text's faults keep their bytes.
TEST(ReadTest, ReadsNumbersPastADoublesRange) {
  using namespace std::string_literals;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    std::string read;   // the document read, with each infinity as "inf"
    std::string error;  // empty: read
  } cases[] = {
      {R"({"a": 1e400, "b": 2})", R"({"a":inf,"b":2})", ""},
      {R"([1, -1E+400, 0.5e309, 1e308, 1e-400, "1e400"])", R"([1,-inf,inf,1e+308,0.0,"1e400"])", ""},
      // As many digits as the largest double has, with no exponent.
      {"[" + std::string(309, '9') + ", 1" + std::string(308, '0') + "]", "[inf,1e+308]", ""},
      {"1e400", "inf", ""},
      // A fault after the number, or in it, is named at its own byte.
      {"[1e400,,1]", "", "not valid JSON at byte 8"},
      {"[1e400.5]", "", "not valid JSON at byte 7"},
      {"[--1e400]", "", "not valid JSON at byte 3"},
      {"[1e400, \"\xFF\"]", "", "not valid UTF-8 at byte 10"},
      {"[1e400]\0x"s, "", "not valid JSON at byte 8"},
  };
  // Infinity has no JSON text of its own: shown here as "inf".
  const std::function<std::string(const nlohmann::json&)> show = [&](const nlohmann::json& j) -> std::string {
    if (j.is_number_float() && std::isinf(j.get<double>())) return j.get<double>() < 0 ? "-inf" : "inf";
    if (j.is_array()) {
      std::string out = "[";
      for (const auto& e : j) out += (out.size() > 1 ? "," : "") + show(e);
      return out + "]";
    }
    if (j.is_object()) {
      std::string out = "{";
      for (const auto& [k, v] : j.items()) out += (out.size() > 1 ? ",\"" : "\"") + k + "\":" + show(v);
      return out + "}";
    }
    return j.dump();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto read = Read<nlohmann::json>(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error()->Text(), c.error);
    if (read.ok()) EXPECT_EQ(show(*read), c.read);
  }
  // The events see each value once, the large ones as infinities.
  std::vector<std::string> keys;
  std::vector<double> numbers;
  auto seen = [&](int, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json& v) {
    if (event == nlohmann::ordered_json::parse_event_t::key) keys.push_back(v.get<std::string>());
    if (event == nlohmann::ordered_json::parse_event_t::value && v.is_number()) numbers.push_back(v.get<double>());
    return true;
  };
  auto ordered = Read<nlohmann::ordered_json>(R"({"z": -1e999, "a": 3, "zz": 1e400})", seen);
  ASSERT_TRUE(ordered.ok());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "zz"}));
  EXPECT_EQ(numbers, (std::vector<double>{-inf, 3, inf}));
  EXPECT_EQ(ValueText(ordered->at("zz")), "a number past a double's range");
  EXPECT_EQ(ValueText(ordered->at("a")), "3");
}

// A tree that keeps each scalar's text is read in one pass and refused where
// Read refuses the text, at the same place, for each of its faults and for
// every text a few fixed seeds of damage make of valid ones; each value
// keeps the byte it starts at.
TEST(ReadTest, TreeIsRefusedAsReadRefuses) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string error;  // empty: read
  } cases[] = {
      {R"({"n": 1e400, "s": "\u00e9"})", ""},
      {"{\"r\xFF.example\": 1}", "not valid UTF-8 at byte 4"},
      {R"({"h\udc00": "x"})", "not valid JSON at byte 9"},
      {R"(["\ud800"])", "not valid JSON at byte 9"},
      {R"(["\ud800\n"])", "not valid JSON at byte 10"},
      {R"(["\ud800\u0041"])", "not valid JSON at byte 14"},
      {R"(["\ud800\uDC00"])", ""},
      {"{\"a\": 1,}", "not valid JSON at byte 9"},
      {"{\"a\" 123}", "not valid JSON at byte 8"},
      {"{\"a\" \"b\"}", "not valid JSON at byte 8"},
      {"{12: 1}", "not valid JSON at byte 3"},
      {"[1] true", "not valid JSON at byte 8"},
      {"[1] tru", "not valid JSON at byte 8"},
      {"[\"a\xE2\x28\"]\0"s, "not valid UTF-8 at byte 4"},
      {"[12\0]"s, "not valid JSON at byte 4"},
      {"[\xC3\xA9]", "not valid JSON at byte 2"},
      {"", "not valid JSON at byte 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto tree = ReadTree(c.text);
    EXPECT_EQ(tree.ok() ? "" : tree.error()->Text(), c.error);
    auto read = Read<nlohmann::json>(c.text);
    EXPECT_EQ(read.ok() ? "" : read.error()->Text(), c.error);
  }
  auto tree = ReadTree(R"({"n": 1e400, "s": ["x", {"t": true}]})");
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(tree->members[0].second.text, "1e400");
  EXPECT_EQ(tree->members[0].second.offset, 6u);
  EXPECT_EQ(tree->members[1].second.elements[1].members[0].second.offset, 30u);

  const std::string sources[] = {
      R"({"id": "42", "name": "caf\u00e9", "n": [1, -2.5e3, 0, 1e400], "t": true, "f": false, "z": null})",
      "[{\"k\": \"\xC3\xA9\\ud83d\\ude00\", \"v\": {\"w\": [[], {}]}}, \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
  };
  const std::string_view inserted("\xe9\xff\xc3\0\"\\:,{[]}ue- ", 16);
  for (const std::string& source : sources) {
    for (uint32_t seed : {1u, 7u, 42u, 1234u, 98765u}) {
      for (const std::string& text :
           oru::testing::DamagedTexts(source, seed, {.count = 200, .most = 3, .inserted = inserted})) {
        auto read = Read<nlohmann::json>(text);
        auto damaged = ReadTree(text);
        EXPECT_EQ(damaged.ok() ? "" : damaged.error()->Text(), read.ok() ? "" : read.error()->Text())
            << ::testing::PrintToString(text);
      }
    }
  }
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
