#include "pkg/protojson/message_reader.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include "pkg/protojson/document.h"
#include "pkg/protojson/printer.h"

namespace pkg::protojson {
namespace {

// What a Struct filled from a text shows: its compact and indented JSON, or
// the printer's refusal.
std::string Shown(const google::protobuf::Struct& s) {
  auto compact = Marshal(s, {});
  auto indented = Marshal(s, {.indent = "  "});
  if (!compact.ok()) return "cannot print: " + fendral::errors::TextOf(compact.error());
  return *compact + "\n" + (indented.ok() ? *indented : fendral::errors::TextOf(indented.error()));
}

// The text read into a Struct by the reader of messages from its document,
// or its refusal.
std::string Filled(const std::string& text, int level, google::protobuf::Struct* out) {
  auto doc = ReadJsonDocument(text);
  if (!doc.ok()) return "refused: " + JsonFaultText(text, doc.error());
  if (auto err = ReadMessage(std::move(*doc), out, "the text", level)) return "refused: " + err->Text();
  return Shown(*out);
}

// The text read as it is held where the reader takes it, or its refusal;
// `held` says whether it was held.
std::string Held(const std::string& text, int level, google::protobuf::Struct* out, bool* held) {
  const JsonRead read = ReadJsonStruct(text, out, "the text", level);
  *held = !read.not_json && !read.refused && out->fields_size() == 0;
  if (read.not_json) return "refused: " + JsonFaultText(text, read.not_json);
  if (read.refused) return "refused: " + read.refused->Text();
  return Shown(*out);
}

std::string Nested(int objects, const std::string& inner = "1") {
  std::string text;
  for (int i = 0; i < objects; ++i) text += "{\"a\": ";
  return text + inner + std::string(objects, '}');
}

// A text the reader takes is held, and the held Struct is the one the
// reader fills: sent, it parses back to that Struct from as many bytes, and
// it prints as that Struct prints.
TEST(HoldJsonStructTest, HeldIsFilled) {
  std::string many = "{";
  for (int i = 0; i < 20; ++i) many += fmt::format("{}\"m{}\": {}", i ? ", " : "", 19 - i, i);
  many += "}";
  std::string items = "{\"items\": [";
  for (int i = 0; i < 3000; ++i) items += fmt::format("{}{{\"a\": {}, \"b\": [\"t{}\", null]}}", i ? "," : "", i, i);
  items += "]}";
  const std::string long_key(200, 'k');
  // Names that share their first eight bytes, or fewer, and thousands of
  // them in no order: the printer sorts them by their bytes.
  std::string alike = R"({"metadata_b": 1, "metadata_a": 2, "ab": 3, "ab\u0000": 4, "abcdefgh": 5, "abcdefg": 6,)"
                      R"( "abcdefgh\u00e9": 7, "\u00e9": 8, "Z": 9, "abcdefgh\u0000": 10})";
  std::string thousands = "{";
  for (int i = 0; i < 5000; ++i) thousands += fmt::format("{}\"key-{}\": {}", i ? ", " : "", (i * 7919) % 5000, i);
  thousands += "}";
  struct Row {
    const char* name;
    std::string text;
    int level = 0;
  } rows[] = {
      {"names alike in their first bytes", alike},
      {"thousands of members in no order", thousands},
      {"no members", "{}"},
      {"every scalar", R"({"s": "text", "n": -1.5e3, "z": 0, "t": true, "f": false, "x": null, "e": ""})"},
      {"escapes in keys and texts", R"({"k\u00e9\n": "a\"b\\c\/\b\f\n\r\t\ud83d\ude00", "\u0000": "\u0000"})"},
      {"blanks around and inside", " \n\t{ \"a\" : [ 1 , { } , [ ] ] }\r\n "},
      {"objects and lists inside each other", R"({"a": {"b": [{"c": [[], [{}]]}, {"d": {"e": "f"}}]}})"},
      {"more members than a few, out of order", many},
      {"a long key beside short ones", "{\"" + long_key + "\": 1, \"a\": {\"" + long_key + "\": 2}}"},
      {"large numbers and small", R"({"a": 1e308, "b": 1e-400, "c": 123456789012345678901234567890, "d": -0})"},
      {"3,000 items", items},
      {"as deep as the reader takes it, below the top", Nested(33), 2},
      {"lists as deep", "{\"a\": " + std::string(48, '[') + std::string(48, ']') + "}", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    google::protobuf::Struct filled, held;
    const std::string want = Filled(row.text, row.level, &filled);
    ASSERT_FALSE(want.starts_with("refused")) << want;
    bool was_held = false;
    EXPECT_EQ(Held(row.text, row.level, &held, &was_held), want);
    EXPECT_TRUE(was_held);
    EXPECT_EQ(held.fields_size(), 0);
    const std::string wire = held.SerializeAsString();
    EXPECT_EQ(wire.size(), filled.SerializeAsString().size());
    google::protobuf::Struct back;
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(back, filled));
  }
}

// A large payload is held in about the size it is sent in, where its
// messages take several times it.
TEST(HoldJsonStructTest, APayloadIsHeldInAboutItsWireSize) {
  std::string text = "{\"items\": [";
  for (int i = 0; i < 20000; ++i) text += i ? ",{\"a\":1}" : "{\"a\":1}";
  text += "]}";
  google::protobuf::Struct held, filled;
  const JsonRead read = ReadJsonStruct(text, &held, "the text", 2);
  ASSERT_FALSE(read.not_json || read.refused);
  ASSERT_FALSE(Filled(text, 2, &filled).starts_with("refused"));
  const size_t wire = held.ByteSizeLong();
  EXPECT_LT(held.SpaceUsedLong(), 2 * wire);
  EXPECT_GT(filled.SpaceUsedLong(), 5 * wire);
}

// A text given up is let go once a Struct holds its members, and held as
// the text read in place is; it is kept where it is refused, and where it
// is read into a Struct with members already or into any other message,
// whose reading quotes it at its faults.
TEST(HoldJsonStructTest, AGivenTextIsLetGoOnceHeld) {
  google::protobuf::Struct with_members;
  (*with_members.mutable_fields())["m"].set_number_value(1);
  struct Row {
    const char* name;
    std::string text;
    const google::protobuf::Message& into;
    bool let_go;
  } rows[] = {
      {"a payload", R"({"a": [1, {"b": "c"}], "d": null})", google::protobuf::Struct(), true},
      {"one member", R"({"items": [1, 2]})", google::protobuf::Struct(), true},
      {"refused", R"({"k": 1, "k": 2})", google::protobuf::Struct(), false},
      {"not JSON", R"({"k": )", google::protobuf::Struct(), false},
      {"into members already", R"({"a": 1})", with_members, false},
      {"into a Value", R"({"a": 1})", google::protobuf::Value(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<google::protobuf::Message> given(row.into.New()), in_place(row.into.New());
    given->CopyFrom(row.into);
    in_place->CopyFrom(row.into);
    std::string text = row.text;
    const JsonRead read = ReadJson(&text, given.get(), "the text", 2);
    const JsonRead want = ReadJson(row.text, in_place.get(), "the text", 2);
    EXPECT_EQ(text.empty(), row.let_go);
    if (!row.let_go) EXPECT_EQ(text, row.text);
    EXPECT_EQ(fendral::errors::TextOf(read.not_json), fendral::errors::TextOf(want.not_json));
    EXPECT_EQ(fendral::errors::TextOf(read.refused), fendral::errors::TextOf(want.refused));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*given, *in_place));
  }
}

// What the reader refuses is refused as it refuses it, at the same place
// and in the same words, whichever fault comes first; nothing is held of
// such a text. A text that is no JSON is refused as its document is.
TEST(HoldJsonStructTest, RefusedAsTheReaderRefuses) {
  // 5,000 members, then one more.
  const auto many_then = [](const std::string& last) {
    std::string text = "{";
    for (int i = 0; i < 5000; ++i) text += fmt::format("\"key-{}\": {}, ", i, i);
    return text + last + "}";
  };
  struct Row {
    const char* name;
    std::string text;
    int level = 2;
  } rows[] = {
      {"a member twice at the top", R"({"k": 1, "k": 2})"},
      {"a member twice after more than a few", R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"c":0})"},
      {"a member twice among thousands", many_then("\"key-17\": 0")},
      {"one name written two ways among thousands", many_then("\"\\u006bey-4999\": 0")},
      {"a member twice inside a list", R"({"a": [{"k": 1}, {"k": 1, "j": 2, "k": 3}]})"},
      {"one name written two ways", R"({"k": 1, "\u006b": 2})"},
      {"a number past a double's range", R"({"a": [1, -1e400]})"},
      {"a member twice after a number past range", R"({"a": 1e400, "a": 1})"},
      {"a number past range after a member twice", R"({"a": 1, "a": 1e400})"},
      {"34 objects deep at the payload's level", Nested(34)},
      {"34 objects deep at the top", Nested(34), 0},
      {"an object one level too deep", Nested(33, "{}")},
      {"a list too deep", "{\"a\": " + std::string(49, '[') + std::string(49, ']') + "}"},
      {"a member twice past the deepest level", Nested(33, R"({"k": 1, "k": 2})")},
      {"a member twice whose value holds a number past range", R"({"k": 1, "k": [1e400]})"},
      {"a member twice inside, its value too deep", R"({"a": {"k": 1, "k": )" + Nested(34) + "}}"},
      {"a member twice among many, after a fault in a later member's value",
       R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"a":{"x":1e400}})"},
      {"two numbers past range: the first", R"({"a": [1e400], "b": -1e400})"},
      {"a text too deep", Nested(34, R"("té")")},
      {"true too deep", Nested(34, "true")},
      {"null too deep", Nested(34, "null")},
      {"a list too deep inside a member given twice later", "{\"k\": " + Nested(34) + ", \"k\": 1}"},
      {"the top a list", "[{\"a\": 1}]"},
      {"the top a list of a member twice", "[{\"a\": 1, \"a\": 2}]"},
      {"the top a text after blanks", "  \"a\""},
      {"a trailing comma after a member twice", R"({"k": 1, "k": 2,})"},
      {"a trailing comma after a number past range", R"({"a": 1e400,})"},
      {"a byte that is not UTF-8", "{\"a\": \"\xff\"}"},
      {"a byte order mark", "\xEF\xBB\xBF{}"},
      {"nothing", ""},
      {"an unclosed object", "{\"a\": {\"b\": 1}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    google::protobuf::Struct filled, held;
    const std::string want = Filled(row.text, row.level, &filled);
    ASSERT_TRUE(want.starts_with("refused: ")) << want;
    bool was_held = true;
    EXPECT_EQ(Held(row.text, row.level, &held, &was_held), want);
    EXPECT_FALSE(was_held);
  }
}

// A text read into a Struct with members already, from its map or held,
// adds its members to them as the reader adds them: a name there already is
// refused, as a member given twice.
TEST(HoldJsonStructTest, AddedToMembersAlready) {
  for (bool held_first : {false, true}) {
    SCOPED_TRACE(held_first);
    google::protobuf::Struct s;
    if (held_first) {
      ASSERT_FALSE(ReadJsonMessage(R"({"a": "old", "b": "kept"})", &s, "the text"));
      ASSERT_EQ(s.fields_size(), 0);
    } else {
      (*s.mutable_fields())["a"].set_string_value("old");
      (*s.mutable_fields())["b"].set_string_value("kept");
    }
    google::protobuf::Struct twice = s;
    ASSERT_FALSE(ReadJsonMessage(R"({"c": [1]})", &s, "the text"));
    EXPECT_EQ(*Marshal(s, {}), R"({"a":"old","b":"kept","c":[1]})");
    google::protobuf::Struct back;
    ASSERT_TRUE(back.ParseFromString(s.SerializeAsString()));
    EXPECT_EQ(back.fields_size(), 3);
    auto err = ReadJsonMessage(R"({"d": 1, "a": "new"})", &twice, "the text");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "the key \"a\" at line 1, column 10 of the text is given a second time");
  }
}

}  // namespace
}  // namespace pkg::protojson
