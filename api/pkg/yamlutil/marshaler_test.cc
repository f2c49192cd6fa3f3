#include "api/pkg/yamlutil/marshaler.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "api/pkg/yamlutil/doc_value.h"
#include "api/pkg/yamlutil/parse.h"
#include "pkg/strutil/quote.h"

namespace api::yamlutil {
namespace {

std::string ToYAML(std::string_view json, int indent = 2) {
  Marshaler m = NewMarshaler({Indent(indent)});
  auto r = m.JSONToYAML(json);
  EXPECT_TRUE(r.ok()) << fendral::errors::TextOf(r.error());
  return r.ok() ? *r : "";
}

TEST(JSONToYAMLTest, Layout) {
  struct Case {
    const char* json;
    const char* yaml;
  } cases[] = {
      {"{}", "{}\n"},
      {"[]", "[]\n"},
      {R"("text")", "text\n"},
      // Nested mappings, sequences under their key, mappings inside items.
      {R"({"a":{"b":1},"c":[{"d":"x","e":[]},"y"],"f":{}})", "a:\n  b: 1\nc:\n  - d: x\n    e: []\n  - \"y\"\nf: {}\n"},
      // A top-level sequence starts at the margin.
      {R"([{"a":1,"b":[1,2]},[3]])", "- a: 1\n  b:\n    - 1\n    - 2\n- - 3\n"},
      // Scalars other than strings keep their text.
      {R"({"n":1.50,"m":-0,"t":true,"z":null,"e":1E+2})", "\"n\": 1.50\nm: -0\nt: true\nz: null\ne: 1E+2\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToYAML(c.json), c.yaml) << c.json;
}

TEST(JSONToYAMLTest, StringQuoting) {
  struct Case {
    const char* json;
    const char* yaml;
  } cases[] = {
      {R"({"v":"a\u003cb\u0026c"})", "v: a<b&c\n"},
      {R"({"v":"true"})", "v: \"true\"\n"},
      {R"({"v":"123"})", "v: \"123\"\n"},
      {R"({"v":"10"})", "v: \"10\"\n"},
      {R"({"v":"0x1F"})", "v: \"0x1F\"\n"},
      {R"({"v":"1e3"})", "v: \"1e3\"\n"},
      // A number beyond a double's or a 64-bit integer's range is a number.
      {R"({"v":"1e400"})", "v: \"1e400\"\n"},
      {R"({"v":"-1E+999"})", "v: \"-1E+999\"\n"},
      {R"({"v":"0o7777777777777777777777777"})", "v: \"0o7777777777777777777777777\"\n"},
      {R"({"v":"08"})", "v: \"08\"\n"},  // not octal, but a float
      {R"({"v":".5"})", "v: \".5\"\n"},
      {R"({"v":"-.inf"})", "v: \"-.inf\"\n"},
      {R"({"v":"~"})", "v: \"~\"\n"},
      {R"({"v":""})", "v: \"\"\n"},
      {R"({"v":"2023-04-05T06:07:08.120Z"})", "v: \"2023-04-05T06:07:08.120Z\"\n"},
      {R"({"v":"2001-12-14"})", "v: \"2001-12-14\"\n"},
      {R"({"v":"2001-12-14 21:59:43.10"})", "v: \"2001-12-14 21:59:43.10\"\n"},
      {R"({"v":"2023-02-30"})", "v: \"2023-02-30\"\n"},  // no such day, but a reader refuses it
      {R"({"v":"yes"})", "v: \"yes\"\n"},
      {R"({"v":"x: y"})", "v: 'x: y'\n"},
      {R"({"v":"- a"})", "v: '- a'\n"},
      {R"({"v":"a #b"})", "v: 'a #b'\n"},
      {R"({"v":"a#b"})", "v: a#b\n"},
      {R"({"v":"it's: x"})", "v: 'it''s: x'\n"},
      {R"({"v":" lead"})", "v: ' lead'\n"},
      {R"({"v":"*x"})", "v: '*x'\n"},
      {R"({"v":"trail:"})", "v: 'trail:'\n"},
      {R"({"v":"a\tb"})", "v: \"a\\tb\"\n"},
      // The breaks some readers count and others do not go escaped, in a
      // block's text too; U+0085 as \x85.
      {R"({"v":"a\u0085b"})", "v: \"a\\x85b\"\n"},
      {R"({"v":"a\u2028b"})", "v: \"a\\Lb\"\n"},
      {R"({"v":"a\n\u2029b"})", "v: \"a\\n\\Pb\"\n"},
      {R"({"v":"caf\u00e9"})", "v: caf\xC3\xA9\n"},
      // A character beyond U+FFFF is written as it is, in quotes too.
      {"{\"v\":\"rocket \xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC\"}",
       "v: rocket \xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC\n"},
      {R"({"v":"\ud83d\ude80: x"})", "v: '\xF0\x9F\x9A\x80: x'\n"},
      {R"({"v":"\ud83d\ude80\t"})", "v: \"\xF0\x9F\x9A\x80\\t\"\n"},
      {R"({"v":"\ud83d\ude80\n"})", "v: |\n  \xF0\x9F\x9A\x80\n"},
      {R"({"\ud83d\ude80":1})", "\xF0\x9F\x9A\x80: 1\n"},
      // Direction and zero-width controls are escaped, wherever they stand
      // (after an Arabic letter too); the joiner U+200D is a letter's part.
      {R"({"v":"admin\u202etxt.exe"})", "v: \"admin\\u202Etxt.exe\"\n"},
      {R"({"v":"\u2066x\u2069 \u200e"})", "v: \"\\u2066x\\u2069 \\u200E\"\n"},
      {R"({"v":"ad\u200bmin\u2060"})", "v: \"ad\\u200Bmin\\u2060\"\n"},
      {R"({"v":"\u0628\u061c\u0628"})", "v: \"\xD8\xA8\\u061C\xD8\xA8\"\n"},
      {R"({"v":"a\u200db"})", "v: a\xE2\x80\x8D" "b\n"},
      {R"({"v":"two\nlines"})", "v: |-\n  two\n  lines\n"},
      {R"({"v":"ends\n"})", "v: |\n  ends\n"},
      {R"({"v":"a\n\nb"})", "v: |-\n  a\n\n  b\n"},
      {R"({"v":" x\ny"})", "v: |2-\n   x\n  y\n"},
      // A block's first line tells its indent, where no tab may stand.
      {R"({"v":"\tx\ny"})", "v: \"\\tx\\ny\"\n"},
      {R"({"v":"x \ny"})", "v: \"x \\ny\"\n"},  // a blank before the break forbids the block
      {R"({"true":1,"":2," k":3})", "\"true\": 1\n\"\": 2\n' k': 3\n"},
      {R"({"k\nl":1})", "? |-\n  k\n  l\n: 1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToYAML(c.json), c.yaml) << c.json;
    // The reader of documents takes each value written back as text.
    auto back = ParseYAML(ToYAML(c.json));
    ASSERT_TRUE(back.ok()) << c.json;
    if (const Node* v = back->Find("v")) {
      EXPECT_EQ(ScalarValue(*v).kind, pkg::protojson::DocValue::Kind::kText) << c.json;
    }
  }
}

TEST(JSONToYAMLTest, LongTextStaysOnOneLine) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += (i ? " " : "") + std::string("abcdefghi");
  EXPECT_EQ(ToYAML("{\"k\":\"" + words + "\"}"), "k: " + words + "\n");
  EXPECT_EQ(ToYAML("{\"k\":\"" + words + ": x\"}"), "k: '" + words + ": x'\n");
  // Keys over 128 bytes are written as complex keys.
  std::string key(130, 'k');
  EXPECT_EQ(ToYAML("{\"" + key + "\":1}"), "? " + key + "\n: 1\n");
}

// Long values are scanned and copied a run of ordinary text at a time: what
// stands after, inside or at the end of such a run must still choose the
// style and be written as in a short value.
TEST(JSONToYAMLTest, LongScalars) {
  std::string w;
  for (int i = 0; i < 2000; ++i) w += (i ? " " : "") + std::string(i % 2 ? "ipsum" : "lorem");
  const std::string e = "caf\xC3\xA9 \xD0\xB6\xE2\x82\xAC ";  // two- and three-byte characters
  std::string wide;
  for (int i = 0; i < 500; ++i) wide += e;
  wide += "end";
  struct Case {
    std::string value;  // JSON string content
    std::string yaml;
  } cases[] = {
      {w, "k: " + w + "\n"},
      {w + "\\\\\\\"x", "k: " + w + "\\\"x\n"},  // quotes and backslashes inside plain text
      {w + "#c", "k: " + w + "#c\n"},
      {wide, "k: " + wide + "\n"},
      {w + " ", "k: '" + w + " '\n"},  // a trailing blank
      {w + " #c", "k: '" + w + " #c'\n"},
      {w + ": it's", "k: '" + w + ": it''s'\n"},
      {w + "\\t" + wide, "k: \"" + w + "\\t" + wide + "\"\n"},
      {w + "\\u0001" + w, "k: \"" + w + "\\x01" + w + "\"\n"},
      {w + "\xF0\x9F\x98\x80", "k: " + w + "\xF0\x9F\x98\x80\n"},
      {w + "\xF0\x9F\x98\x80\\u202e", "k: \"" + w + "\xF0\x9F\x98\x80\\u202E\"\n"},
      {w + "\\n" + w + "\\n", "k: |\n  " + w + "\n  " + w + "\n"},
      {" " + w + "\\n" + wide, "k: |2-\n   " + w + "\n  " + wide + "\n"},
      {w + "\\n " + w, "k: |-\n  " + w + "\n   " + w + "\n"},  // a blank after a break
      {w + " \\n" + w, "k: \"" + w + " \\n" + w + "\"\n"},    // a blank before a break
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToYAML("{\"k\":\"" + c.value + "\"}"), c.yaml) << c.yaml.substr(c.yaml.size() - 20);
  }
  EXPECT_EQ(ToYAML("[\"" + w + "\",{\"" + w + "\":1}]"), "- " + w + "\n- ? " + w + "\n  : 1\n");
}

TEST(JSONToYAMLTest, DefaultIndentIsFour) {
  Marshaler m = NewMarshaler();
  auto r = m.JSONToYAML(R"({"a":{"b":[{"c":1,"d":2}]}})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "a:\n    b:\n        - c: 1\n          d: 2\n");
  // The buffer is reused: a second conversion is a document of its own.
  EXPECT_EQ(*m.JSONToYAML("[1]"), "- 1\n");
}

TEST(JSONToYAMLTest, ParseErrorIsReturned) {
  Marshaler m = NewMarshaler();
  auto r = m.JSONToYAML("{\"a\":");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(fendral::errors::TextOf(r.error()), "invalid JSON: unexpected end of input");
}

TEST(EmitYAMLTest, ScalarsAndCollections) {
  Node doc = Node::Map();
  doc.Add("old", Node::String("yes"));
  doc.Add("time", Node::String("12:30"));
  doc.Add("num", Node::String("42"));
  doc.Add("plain", Node::String("hello world"));
  doc.Add("lines", Node::String("a\nb"));
  doc.Add("int", Node::Int(-3));
  doc.Add("bool", Node::Bool(true));
  doc.Add("big", Node::Float(1e6));
  doc.Add("small", Node::Float(0.25));
  doc.Add("none", Node::Null());
  doc.Add("list", Node::Seq().Append(Node::String("x")).Append(Node::Map().Add("k", Node::String("v"))));
  EXPECT_EQ(EmitYAML(doc),
            "old: \"yes\"\ntime: \"12:30\"\nnum: \"42\"\nplain: hello world\nlines: |-\n    a\n    b\nint: -3\n"
            "bool: true\nbig: 1e+06\nsmall: 0.25\nnone: null\nlist:\n    - x\n    - k: v\n");
}

// Texts that an older YAML reader takes for a base-60 number are quoted;
// a text a peer sends, of any length, is classified in one pass.
TEST(EmitYAMLTest, Base60NumbersAreQuoted) {
  const std::string digits(200000, '7');
  struct Row {
    std::string text;
    bool quoted;
  } rows[] = {
      {"190:20:30.15", true}, {"-1_0:5:59", true}, {"12:30", true},   {"1:60", false},
      {"1:5x", false},        {digits + ":59", true}, {"1:" + digits, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 20));
    const std::string got = EmitYAML(Node::Map().Add("v", Node::String(row.text)));
    EXPECT_TRUE(got == (row.quoted ? "v: \"" + row.text + "\"\n" : "v: " + row.text + "\n")) << got.substr(0, 40);
  }
}

// What a reader of the older schema takes for a boolean, a number or a
// timestamp, or refuses (the value and merge keys), is quoted as a value and
// as a key alike; texts that only look near such forms stay plain.
TEST(EmitYAMLTest, OlderSchemaFormsAreQuoted) {
  const std::vector<std::string> quoted = {
      "y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off", "Off", "OFF",
      // Base-60 numbers.
      "12:30:00", "1:20", "-1:20.5",
      // The value and merge keys.
      "=", "<<",
      // Numbers by their shape, of any size.
      "0b1_0", "0x_1f", "0x" + std::string(20, 'f'), "0b" + std::string(70, '1'), "._5", "1.0e+400", "-1.5e400",
      // Timestamps, of no real date too.
      "2023-13-45", "2001-12-14 21:59:43.10 -5", "2001-12-14 21:59:43Z", "2001-1-4T1:59:43 +05:30"};
  const std::vector<std::string> plain = {"yess", "yes-no", "onion", "o",           "1.2.3",         "1:60", "12ab",
                                          "0b12", "0xg",    "0b",    ".",           "1.5e",          "==",   "=a",
                                          "<",    "<<<",    "+",     "2023-01-01x", "2023-01-01 12", "v1.0"};
  for (const auto* texts : {&quoted, &plain}) {
    for (const std::string& text : *texts) {
      SCOPED_TRACE(text);
      const std::string shown = texts == &quoted ? "\"" + text + "\"" : text;
      EXPECT_EQ(ToYAML("{\"v\":\"" + text + "\"}"), "v: " + shown + "\n");
      EXPECT_EQ(ToYAML("{\"" + text + "\":1}"), shown + ": 1\n");
      EXPECT_EQ(EmitYAML(Node::Map().Add(text, Node::String(text))), shown + ": " + shown + "\n");
      EXPECT_EQ(PlainReadsAsString(text), texts == &plain);
    }
  }
}

// A ":" inside a word or before it leaves it plain, after it it does not;
// ": ", " #" and a tab make any text quoted, wherever they stand.
TEST(EmitYAMLTest, WordsWithAColonAtEveryPlace) {
  struct Row {
    std::string_view insert;
    bool plain_inside;
  } rows[] = {{":", true}, {": ", false}, {"\t", false}, {" #", false}};
  for (const Row& row : rows) {
    for (size_t at = 0; at <= 12; ++at) {
      std::string text = "abcdefghijkl";
      text.insert(at, row.insert);
      SCOPED_TRACE(text);
      const bool inside = at < 12;
      const std::string got = EmitYAML(Node::Map().Add("v", Node::String(text)));
      EXPECT_EQ(got == "v: " + text + "\n", inside && row.plain_inside) << got;
    }
  }
}

// Each text that needs quotes or escapes reads back as itself through the
// YAML reader, as a value and as an item of a list.
TEST(EmitYAMLTest, EscapedTextReadsBack) {
  for (std::string inner :
       {"\x01", "\t", "\x7f", "\xc2\x85", "\xc2\x9b", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xef\xbb\xbf", "\xef\xbf\xbe",
        ": ", " #", "\n", "\xf0\x9f\x9a\x80\t", "\xf4\x8f\xbf\xbf"}) {
    const std::string text = "a" + inner + "b";
    SCOPED_TRACE(pkg::strutil::Quote(text));
    const std::string yaml =
        EmitYAML(Node::Map().Add("v", Node::String(text)).Add("l", Node::Seq().Append(Node::String(text))));
    auto back = ParseYAML(yaml);
    ASSERT_TRUE(back.ok()) << yaml;
    ASSERT_NE(back->Find("v"), nullptr);
    EXPECT_EQ(back->Find("v")->value(), text) << yaml;
    ASSERT_EQ(back->Find("l")->content().size(), 1u);
    EXPECT_EQ(back->Find("l")->content()[0].value(), text) << yaml;
  }
}

// Every text of up to four characters of those that choose a form reads
// back through the reader as the same text, wherever it stands: as a value,
// an item, the document itself, a key and a value in an item, at either
// indent the tool writes.
TEST(EmitYAMLTest, EveryShortTextReadsBack) {
  const std::vector<std::string> alphabet = {"a", " ", "\t", "\n", "\r", "#", ":", "-", "'", "\"", "\xc2\x85"};
  std::vector<std::string> texts = {""};
  for (size_t from = 0, length = 0; length < 4; ++length) {
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i) {
      for (const std::string& c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  const auto text_of = [](const Node& node) {
    return node.kind() == Node::Kind::kScalar && ScalarValue(node).kind == pkg::protojson::DocValue::Kind::kText
               ? std::optional<std::string>(node.value())
               : std::nullopt;
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(pkg::strutil::Quote(text));
    const Node value = Node::String(text);
    struct Place {
      Node doc;
      std::function<const Node&(const Node&)> read;
    } places[] = {
        {Node::Map().Add("v", value), [](const Node& d) -> const Node& { return d.content()[1]; }},
        {Node::Seq().Append(value), [](const Node& d) -> const Node& { return d.content()[0]; }},
        {value, [](const Node& d) -> const Node& { return d; }},
        {Node::Map().Add(value, Node::Int(1)), [](const Node& d) -> const Node& { return d.content()[0]; }},
        {Node::Seq().Append(Node::Map().Add("v", value)),
         [](const Node& d) -> const Node& { return d.content()[0].content()[1]; }},
    };
    for (const Place& place : places) {
      for (int indent : {2, 4}) {
        const std::string yaml = EmitYAML(place.doc, {.indent = indent});
        auto back = ParseYAML(yaml);
        ASSERT_TRUE(back.ok()) << yaml << "\n" << back.error()->Text();
        ASSERT_EQ(back->kind(), place.doc.kind()) << yaml;
        ASSERT_FALSE(back->kind() != Node::Kind::kScalar && back->content().empty()) << yaml;
        EXPECT_EQ(text_of(place.read(*back)), text) << yaml;
      }
    }
  }
}

}  // namespace
}  // namespace api::yamlutil
