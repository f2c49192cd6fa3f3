#include "api/pkg/yamlutil/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/lookup.h"
#include "tests/support/text_encodings.h"

namespace api::yamlutil {
namespace {

using oru::testing::Encoded;
using oru::testing::TextEncoding;

// A tag is read as the type it names, however it is written, and written
// back so that the text reads as the same values.
TEST(ParseYAMLTest, ResolvedTagsReadBack) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string key;    // of the top-level mapping
    Node::Tag tag;      // of that key's value, or of the key itself for kMerge
    std::string value;  // the value read
    std::string emitted;
  } cases[] = {
      {"a binary value holds its bytes", "v: !!binary aGVsbG8=\n", "v", Node::Tag::kBinary, "hello",
       "v: !!binary aGVsbG8=\n"},
      // The break of a block value and the blank of a folded one are not Base64.
      {"a binary block", "v: !!binary |\n  aGVs\n  bG8=\n", "v", Node::Tag::kBinary, "hello", "v: !!binary aGVsbG8=\n"},
      {"a folded binary value", "v: !<tag:yaml.org,2002:binary> aGVs\n  bG8=\n", "v", Node::Tag::kBinary, "hello",
       "v: !!binary aGVsbG8=\n"},
      {"a merge key through a %TAG handle", "%TAG !y! tag:yaml.org,2002:\n---\n!y!merge <<: {a: 1}\n", "<<",
       Node::Tag::kMerge, "<<", "!!merge <<:\n  a: 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.yaml);
    ASSERT_TRUE(doc.ok()) << doc.error()->Text();
    ASSERT_EQ(doc->content().size(), 2u);
    const Node& key = doc->content()[0];
    const Node& value = doc->content()[1];
    const Node& tagged = c.tag == Node::Tag::kMerge ? key : value;
    EXPECT_EQ(key.value(), c.key);
    EXPECT_EQ(tagged.tag(), c.tag);
    EXPECT_EQ(tagged.value(), c.value);
    EXPECT_EQ(EmitYAML(*doc, {.indent = 2}), c.emitted);
  }
}

TEST(ParseYAMLTest, BinaryThatIsNotBase64) {
  auto doc = ParseYAML("a: 1\nv: !!binary aGVsbG8\n");
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error()->Text(), "invalid YAML at line 2, column 4: a binary value that is not Base64");
}

// A quoted value left open runs to the end of the text: it is refused at
// the end of the text, with or without a line end before it, by every reader
// and in every document.
TEST(ParseYAMLTest, AQuoteLeftOpenIsRefused) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string error;  // empty: read
  } cases[] = {
      {"double quotes, a line end after", "name: \"abc\ndescription: x\n",
       "invalid YAML at line 3, column 1: the text ends inside a quoted value"},
      {"no line end after: the parser's own refusal", "name: \"abc\ndescription: x",
       "invalid YAML at line 2, column 15: the text ends inside a quoted value"},
      {"single quotes, blanks after the line end", "name: 'abc\n  ",
       "invalid YAML at line 2, column 3: the text ends inside a quoted value"},
      {"a doubled single quote closes nothing", "a: 'it''s\n",
       "invalid YAML at line 2, column 1: the text ends inside a quoted value"},
      {"nor does an escaped double quote", "a: \"say \\\"x\\\"\n",
       "invalid YAML at line 2, column 1: the text ends inside a quoted value"},
      {"behind an anchor, a tag and a comment", "a: &x !!str # c\n  \"abc\n",
       "invalid YAML at line 3, column 1: the text ends inside a quoted value"},
      {"a key", "? 'k\n", "invalid YAML at line 2, column 1: the text ends inside a quoted value"},
      {"after a byte order mark", "\xEF\xBB\xBF" "a: \"x\n",
       "invalid YAML at line 2, column 1: the text ends inside a quoted value"},
      {"in the second document", "a: 1\n---\nb: \"x\n",
       "invalid YAML at line 4, column 1: the text ends inside a quoted value"},
      {"closed", "a: \"x\"\nb: 'it''s'\n", ""},
      {"closed after an escaped backslash", "a: \"q\\\\\"\n", ""},
      {"a quote in a block value", "a: |\n  \"x\n", ""},
      {"a quote in a plain value", "a: x \"y\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.yaml);
    EXPECT_EQ(doc.ok() ? "" : doc.error()->Text(), c.error);
    std::string loaded;
    try {
      LoadDocument(c.yaml);
    } catch (const ReadFault& e) {
      loaded = ErrorText(e);
    }
    EXPECT_EQ(loaded, c.error);
    auto walked = ForEachYAMLDocument(c.yaml, [](const Node&) { return nullptr; });
    EXPECT_EQ(walked ? walked->Text() : "", c.error);
  }
}

// The first document refused ends the walk: the next is not built, so its
// own fault is not reached.
TEST(ForEachYAMLDocumentTest, StopsAtTheFirstRefused) {
  std::vector<std::string> seen;
  auto err = ForEachYAMLDocument("a: 1\n---\nb: 2\n---\nc: !!binary aGVsbG8\n", [&](const Node& doc) {
    seen.push_back(doc.content()[0].value());
    return seen.size() == 2 ? fendral::errors::Plain("refused") : nullptr;
  });
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "refused");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

// Each document is handed on as soon as it is read: a document refused is
// reported though a later one does not read, even where the parser reads on
// past the document's end before it hands it on.
TEST(ForEachYAMLDocumentTest, ReadsOneDocumentAtATime) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string unread;
  } cases[] = {
      {"a later document's list not closed", "a: 1\n---\nb: [x\n",
       "invalid YAML at line 4, column 1: a '[' list is not closed"},
      {"a closing bracket after the end marker", "a: 1\n...\n]\n",
       "invalid YAML at line 3, column 1: a closing bracket with no opening one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    auto refused = ForEachYAMLDocument(c.yaml, [&](const Node& doc) {
      seen.push_back(doc.content()[0].value());
      return fendral::errors::Plain("refused");
    });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Text(), "refused");
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    seen.clear();
    auto unread = ForEachYAMLDocument(c.yaml, [&](const Node& doc) {
      seen.push_back(doc.content()[0].value());
      return nullptr;
    });
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(unread->Text(), c.unread);
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
  }
}

// The readers of a text's first document read it to its end, as the walk
// of every document does: a later document that does not read, or holds a
// binary value that is not Base64, refuses the text though only the first is
// used. A JSON first document is YAML, and so is what follows it.
TEST(ForEachYAMLDocumentTest, FirstDocumentReadersReadTheWholeText) {
  std::string expanding = "a: &a [x";
  for (int i = 0; i < 999; ++i) expanding += ", x";
  expanding += "]\nb: [*a";
  for (int i = 0; i < 599; ++i) expanding += ", *a";
  expanding += "]\n";
  struct Case {
    const char* name;
    std::string yaml;
    std::string error;  // of every reader; empty: read
  } cases[] = {
      {"a quote left open in the second", "name: a\n---\nname: \"b\n",
       "invalid YAML at line 4, column 1: the text ends inside a quoted value"},
      {"a second that starts nothing known", "name: a\n---\n: : [\n",
       "invalid YAML at line 3, column 1: a ':' with no key before it"},
      {"after a JSON first document", "{\"name\": \"a\"}\n---\n{\"name\": [\n",
       "invalid YAML at line 4, column 1: no value where one must stand"},
      {"after the end marker", "name: a\n...\n---\nname: [b\n",
       "invalid YAML at line 5, column 1: a '[' list is not closed"},
      {"a binary value that is not Base64 in the third", "a: 1\n---\nb: 2\n---\nc: !!binary aGVsbG8\n",
       "invalid YAML at line 5, column 4: a binary value that is not Base64"},
      {"nested too deep in the second", "a: 1\n---\n" + std::string(300, '[') + std::string(300, ']') + "\n",
       "invalid YAML at line 3, column 257: document nested deeper than 256 levels"},
      {"aliases bound over the documents", expanding + "---\n" + expanding + "---\n" + expanding,
       "invalid YAML at line 8, column 1745: aliases expand to more than 64 MiB"},
      {"later documents that read", "name: a\n---\nname: b\n...\n---\n[1, 2]\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseYAML(c.yaml);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error()->Text(), c.error);
    if (parsed.ok()) {
      EXPECT_EQ(EmitYAML(*parsed, {.indent = 2}), "name: a\n");
    }
    for (Tags tags : {Tags::kAsWritten, Tags::kResolved}) {
      std::string read;
      try {
        ReadFirstDocument(c.yaml, tags, Later::kChecked);
      } catch (const ReadFault& e) {
        read = ErrorText(e);
      }
      // Tags as written leave a binary value unread.
      const bool binary = c.error.ends_with("not Base64");
      EXPECT_EQ(read, tags == Tags::kAsWritten && binary ? "" : c.error);
    }
    auto walked = ForEachYAMLDocument(c.yaml, [](const Node&) { return nullptr; });
    EXPECT_EQ(walked ? walked->Text() : "", c.error);
  }
}

// A tree costs what its text holds: an alias shares the node its anchor
// names, a long text or a collection, rather than copy it, and an edit of one
// use of it leaves the others as they are.
TEST(ParseYAMLTest, AnAliasSharesTheNodeItNames) {
  const std::string big(1 << 20, 'x');
  std::string yaml = "a: &a \"" + big + "\"\nb: &b {k: v}\nc: [";
  for (int i = 0; i < 60; ++i) yaml += "*a, ";
  yaml += "*b, *b]\n";
  auto doc = ParseYAML(yaml);
  ASSERT_TRUE(doc.ok()) << doc.error()->Text();
  const Node& root = *doc;
  const std::vector<Node>& uses = root.Find("c")->content();
  ASSERT_EQ(uses.size(), 62u);
  const char* const text = root.Find("a")->value().data();
  EXPECT_EQ(std::count_if(uses.begin(), uses.end(), [&](const Node& use) { return use.value().data() == text; }), 60);
  EXPECT_EQ(&uses[60].content(), &root.Find("b")->content());
  // A read through a node that may be edited shares what it holds still.
  Node read = uses[61];
  ASSERT_NE(read.Find("k"), nullptr);
  EXPECT_EQ(&read.content(), &root.Find("b")->content());
  Node edited = uses[60];
  edited.Set("k", Node::String("w"));
  EXPECT_EQ(EmitYAML(edited, {.indent = 2}), "k: w\n");
  EXPECT_EQ(EmitYAML(uses[61], {.indent = 2}), "k: v\n");
  EXPECT_EQ(EmitYAML(*root.Find("b"), {.indent = 2}), "k: v\n");
}

// The bounds of a document count what its nodes hold once its aliases are
// walked: the bytes of the texts an alias names, and the levels of nesting
// of what its keys mean, where the pairs a merge key lends stand at the
// level of the mapping that takes them. In the text itself every mapping and
// sequence open is a level, a merge key's value among them.
TEST(ParseYAMLTest, BoundsCountWhatANodeHolds) {
  std::string long_text = "a: &a \"" + std::string(1 << 20, 'x') + "\"\nb: [*a";
  for (int i = 1; i < 64; ++i) long_text += ", *a";
  long_text += "]\n";
  // Each mapping merges the one before, alone or in a list.
  std::string chain = "m0: &m0 {k0: 0}\n";
  for (int i = 1; i < 300; ++i) {
    const std::string n = std::to_string(i);
    const std::string before = "*m" + std::to_string(i - 1);
    chain += "m" + n + ": &m" + n + " {<<: " + (i % 2 == 0 ? before : "[" + before + "]") + ", k" + n + ": 1}\n";
  }
  // A list of links that each merge the one before, by each form of merge,
  // giving again the keys they merge, or adding keys of their own, whose
  // resolved document is the square of the list's length.
  const auto links = [](int n, bool adding) {
    std::string text = "- &d0 {name: n0, disk_id: x0}\n";
    for (int i = 1; i < n; ++i) {
      const std::string at = std::to_string(i), before = "*d" + std::to_string(i - 1);
      const std::string own = adding ? "k" + at + ": v" : "name: n" + at + ", disk_id: x" + at;
      text += "- &d" + at +
              (i % 3 == 0   ? " {<<: " + before + ", " + own + "}\n"
               : i % 3 == 1 ? " {" + own + ", <<: " + before + "}\n"
                            : " {<<: [" + before + ", *d0], " + own + "}\n");
    }
    return text;
  };
  // 254 lists in a mapping at the second level: as deep as may be.
  const std::string deepest = "a: &a {k: " + std::string(254, '[') + std::string(254, ']') + "}\n";
  // Mappings that merge keys name, or lists of them, written one in another.
  const auto merges = [](int n, const std::string& open, const std::string& close) {
    std::string text = "labels: ";
    for (int i = 0; i < n; ++i) text += "{<<: " + open;
    text += "{k: v}";
    for (int i = 0; i < n; ++i) text += close + "}";
    return text + "\n";
  };
  struct Case {
    const char* name;
    std::string yaml;
    std::string error;  // empty: read
    Later later = Later::kChecked;
  } cases[] = {
      {"the 64th alias of a 1 MiB text", long_text,
       "invalid YAML at line 2, column 257: aliases expand to more than 64 MiB"},
      {"a chain of 300 merges", chain, ""},
      {"3,000 links each giving again the keys it merges", links(3000, false), ""},
      {"3,000 links each adding a key", links(3000, true),
       "invalid YAML at line 1257, column 16: aliases expand to more than 64 MiB"},
      // Written back, the chain would nest as deep as it is long.
      {"a chain of 300 merges in a file written back whole", chain,
       "invalid YAML at line 171, column 18: document nested deeper than 256 levels", Later::kRefused},
      {"a merged mapping where it stands", deepest + "b: {<<: *a}\n", ""},
      {"a merged mapping one level down", deepest + "b: {c: {<<: *a}}\n",
       "invalid YAML at line 2, column 13: document nested deeper than 256 levels"},
      {"a list of merged mappings where it stands", deepest + "b: {<<: [*a]}\n", ""},
      {"a mapping written where a merge key names it is a level of the text",
       "b: {<<: {k: " + std::string(254, '[') + std::string(254, ']') + "}}\n",
       "invalid YAML at line 1, column 266: document nested deeper than 256 levels"},
      {"merged mappings written one in another, as deep as may be", merges(254, "", ""), ""},
      {"merged mappings written one in another, a level deeper", merges(255, "", ""),
       "invalid YAML at line 1, column 1284: document nested deeper than 256 levels"},
      {"merged mappings written 40,000 deep", merges(40000, "", ""),
       "invalid YAML at line 1, column 1284: document nested deeper than 256 levels"},
      {"lists of merged mappings written 40,000 deep", merges(40000, "[", "]"),
       "invalid YAML at line 1, column 776: document nested deeper than 256 levels"},
      {"a list of merged mappings one level down", deepest + "b: {c: {<<: [*a]}}\n",
       "invalid YAML at line 2, column 14: document nested deeper than 256 levels"},
      {"a merge key quoted is an ordinary key", deepest + "b: {'<<': *a}\n",
       "invalid YAML at line 2, column 11: document nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.yaml, c.later);
    EXPECT_EQ(doc.ok() ? "" : doc.error()->Text(), c.error);
  }
  auto doc = ParseYAML(chain);
  ASSERT_TRUE(doc.ok());
  int pairs = 0;
  ForEachResolvedPair(*std::as_const(*doc).Find("m299"), [&](const Node&, const Node&) { ++pairs; });
  EXPECT_EQ(pairs, 300);
}

// A file the tool rewrites whole is read as one document: a second one is
// refused where it starts, before it is read, with an error of its own kind.
TEST(ParseYAMLTest, ASecondDocumentIsRefusedWhereOneOnlyMayBe) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string error;  // empty: read
  } cases[] = {
      {"a second after a marker", "a: 1\n---\nb: 2\n",
       "more than one YAML document (the second starts at line 2, column 1), where a file rewritten whole may hold "
       "one only"},
      {"after an end marker", "a: 1\n...\n---\nb: 2\n",
       "more than one YAML document (the second starts at line 3, column 1), where a file rewritten whole may hold "
       "one only"},
      {"an empty second", "a: 1\n---\n",
       "more than one YAML document (the second starts at line 2, column 1), where a file rewritten whole may hold "
       "one only"},
      {"one that would not read", "{\"a\": 1}\n---\n[\n",
       "more than one YAML document (the second starts at line 2, column 1), where a file rewritten whole may hold "
       "one only"},
      {"one between markers", "---\na: 1\n...\n# end\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseYAML(c.yaml, Later::kRefused);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error()->Text(), c.error);
    if (!c.error.empty()) {
      EXPECT_NE(fendral::errors::As<MoreDocumentsError>(parsed.error()), nullptr);
    }
    std::string loaded;
    try {
      ReadFirstDocument(c.yaml, Tags::kAsWritten, Later::kRefused);
    } catch (const ReadFault& e) {
      loaded = ErrorText(e);
    }
    EXPECT_EQ(loaded, c.error);
  }
}

// A node's place is the one the parser gives it: columns in characters of
// the text's encoding (a character beyond U+FFFF is one, in UTF-16 too),
// lines ended by each break the parser counts (a carriage return alone or
// before a line feed, U+2028, U+0085), a byte order mark not counted.
// An alias stands where it is written, not where its anchor is.
TEST(TextPlacesTest, ANodesPlaceIsTheParsers) {
  const std::string utf8 = "\u00e9\U0001F600: 1\r\nb: 2\rc: 3\u2028d: 4\u0085e: [x]\nf: &a [y]\ng:  *a\n";
  const std::vector<std::string> want = {
      "invalid YAML at line 1, column 5: a value of the wrong kind",
      "invalid YAML at line 2, column 4: a value of the wrong kind",
      "invalid YAML at line 3, column 4: a value of the wrong kind",
      "invalid YAML at line 4, column 4: a value of the wrong kind",
      "invalid YAML at line 5, column 4: a value of the wrong kind",
      "invalid YAML at line 6, column 4: a value of the wrong kind",
      "invalid YAML at line 7, column 5: a value of the wrong kind",
  };
  for (const std::string& text :
       {"\xEF\xBB\xBF" + utf8, Encoded(utf8, TextEncoding::kUTF16LE), Encoded(utf8, TextEncoding::kUTF16BE),
        Encoded(utf8, TextEncoding::kUTF32LE), Encoded(utf8, TextEncoding::kUTF32BE)}) {
    SCOPED_TRACE(text.substr(0, 4));
    auto doc = ParseYAML(text);
    ASSERT_TRUE(doc.ok()) << doc.error()->Text();
    std::vector<std::string> got;
    for (size_t i = 1; i < doc->content().size(); i += 2) got.push_back(WrongKindText(text, doc->content()[i]));
    EXPECT_EQ(got, want);
  }
}

// A place is counted in the characters of the text itself, whatever its
// encoding: a U+FEFF after the byte order mark is one, and so is every
// character far into a long text, where a carriage return and its line
// feed stand on the two sides of a byte the places are kept at.
TEST(TextPlacesTest, CountsTheTextInItsOwnEncoding) {
  std::string long_text;
  for (int i = 0; i < 300; ++i) {
    const std::string key = std::to_string(i);
    long_text += "k" + std::string(11 - key.size(), '0') + key + ": 1\r\n";  // 17 bytes: byte 4096 is a line feed
  }
  struct Case {
    const char* name;
    std::string utf8;  // the text, the value of its last key refused
    std::string want;
  } cases[] = {
      {"a U+FEFF after the mark", "\uFEFFa: [x]\n", "invalid YAML at line 1, column 5: a value of the wrong kind"},
      {"far into a long text", long_text + "z: [x]\n", "invalid YAML at line 301, column 4: a value of the wrong kind"},
  };
  for (const Case& c : cases) {
    for (const std::string& text :
         {"\xEF\xBB\xBF" + c.utf8, Encoded(c.utf8, TextEncoding::kUTF16LE), Encoded(c.utf8, TextEncoding::kUTF16BE),
          Encoded(c.utf8, TextEncoding::kUTF32LE), Encoded(c.utf8, TextEncoding::kUTF32BE)}) {
      SCOPED_TRACE(std::string(c.name) + ", " + text.substr(0, 4));
      auto doc = ParseYAML(text);
      ASSERT_TRUE(doc.ok()) << doc.error()->Text();
      EXPECT_EQ(WrongKindText(text, doc->content().back()), c.want);
    }
  }
}

// A text in UTF-16 or UTF-32 with its byte order mark reads as the same
// text in UTF-8 would, faults named at their places in its characters; a
// code unit that makes no character is refused where it stands, after any
// fault before it.
TEST(ParseYAMLTest, EveryEncodingAByteOrderMarkNames) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the document written back, or the error
  } cases[] = {
      {"UTF-16, little-endian", Encoded("name: t1\n", TextEncoding::kUTF16LE), "name: t1\n"},
      {"UTF-16, big-endian", Encoded("name: t1\n", TextEncoding::kUTF16BE), "name: t1\n"},
      {"UTF-32, little-endian", Encoded("name: t1\n", TextEncoding::kUTF32LE), "name: t1\n"},
      {"UTF-32, big-endian", Encoded("name: t1\n", TextEncoding::kUTF32BE), "name: t1\n"},
      {"a fault after a surrogate pair", Encoded("a: \U0001F600 b: c\n", TextEncoding::kUTF16LE),
       "invalid YAML at line 1, column 7: a ':' where no value can start"},
      {"a NUL", Encoded("a: x\0y\n"s, TextEncoding::kUTF16BE),
       "invalid YAML at line 1, column 5: a NUL character, which a YAML text cannot hold"},
      {"a surrogate without its pair",
       "\xFF\xFE"
       "a\0:\0 \0\x00\xD8x\0"s,
       "invalid YAML at line 1, column 4: a UTF-16 surrogate without its pair"},
      {"a UTF-16 character cut short", "\xFE\xFF\0a\0:\0 \0b\0"s,
       "invalid YAML at line 1, column 5: the text ends inside a UTF-16 character"},
      {"a UTF-32 code above U+10FFFF", "\0\0\xFE\xFF\0\0\0a\0\0\0:\0\x11\0\0"s,
       "invalid YAML at line 1, column 3: a UTF-32 code that is no character"},
      {"a fault before the surrogate", Encoded("[1,,2]\nb: 2\n", TextEncoding::kUTF16LE) + "\x00\xDC"s,
       "invalid YAML at line 1, column 4: a ',' with no value before it"},
      // Only the first U+FEFF is the mark; one after it is a character of the
      // first line, as after a UTF-8 mark.
      {"a U+FEFF after a UTF-8 mark", "\xEF\xBB\xBF\xEF\xBB\xBFname: [1,,2]\n",
       "invalid YAML at line 1, column 11: a ',' with no value before it"},
      {"after a UTF-16 mark", Encoded("\uFEFFname: [1,,2]\n", TextEncoding::kUTF16LE),
       "invalid YAML at line 1, column 11: a ',' with no value before it"},
      {"after a UTF-32 mark", Encoded("\uFEFFname: [1,,2]\n", TextEncoding::kUTF32BE),
       "invalid YAML at line 1, column 11: a ',' with no value before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.text);
    EXPECT_EQ(doc.ok() ? EmitYAML(*doc, {.indent = 2}) : doc.error()->Text(), c.want);
  }
}

// A surrogate pair of "\\u" escapes in a double-quoted scalar, as a JSON
// writer escapes a character beyond U+FFFF, reads as that one character; an
// escape of a surrogate alone, or in a pair of the wrong order, is refused.
// Elsewhere the text of a pair is the scalar's text, and every place of the
// text stays where the parser counts it.
TEST(ParseYAMLTest, ASurrogatePairOfEscapesIsOneCharacter) {
  const std::string rocket = "\xF0\x9F\x9A\x80";
  const std::string lone = "an escape of a code that is no character";
  struct Case {
    const char* name;
    std::string yaml;
    std::string want;  // the text of "a", or the error
  } cases[] = {
      {"as json.dumps writes it", "{\"a\": \"rocket \\ud83d\\ude80\"}", "rocket " + rocket},
      {"upper-case digits, two pairs", "a: \"\\uD83D\\uDE80\\ud83d\\ude80\"", rocket + rocket},
      {"as a key", "{\"\\ud83d\\ude80\": 1}", ""},
      {"beside the escapes the stand-in is made of", "a: \"\\uFFFE\\ud83d\\ude80\\U0000FFFE\\uFFFF\"",
       "\xEF\xBF\xBE" + rocket + "\xEF\xBF\xBE\xEF\xBF\xBF"},
      {"over a folded line", "a: \"x\n  \\ud83d\\ude80 y\"", "x " + rocket + " y"},
      {"plain, the text as it is", "a: \\ud83d\\ude80 \\uFFFE\\uFFFF", "\\ud83d\\ude80 \\uFFFE\\uFFFF"},
      {"single-quoted", "a: '\\ud83d\\ude80'", "\\ud83d\\ude80"},
      // What comes before the scalar's own text is no part of it.
      {"in a block, its header's comment aside", "a: | # \\ud83d\\ude01\n  \\uFFFE\\uFFFF \\ud83d\\ude80\n",
       "\\uFFFE\\uFFFF \\ud83d\\ude80\n"},
      {"quoted after a tag and a comment", "a: &x !!str # \\ud83d\\ude01 \\uFFFE \\U0000FFFE\n  \"\\ud83d\\ude80\"",
       rocket},
      {"a fault after a pair is at its place", "a: [\"\\ud83d\\ude80\" x]",
       "invalid YAML at line 1, column 20: more text where a ',' or the closing ']' belongs"},
      {"a high surrogate alone", "a: \"\\ud83d\"", "invalid YAML at line 1, column 7: " + lone},
      {"two high ones, then a low", "a: \"\\ud83d\\ud83d\\ude80\"", "invalid YAML at line 1, column 7: " + lone},
      {"a low one first", "a: \"\\ude80\\ud83d\"", "invalid YAML at line 1, column 7: " + lone},
      {"a pair after an escaped backslash is none", "a: \"\\\\ud83d\\ude80\"",
       "invalid YAML at line 1, column 14: " + lone},
      {"nor is one of eight-digit escapes", "a: \"\\U0000D83D\\U0000DE80\"",
       "invalid YAML at line 1, column 7: " + lone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.yaml);
    std::string got;
    if (!doc.ok()) {
      got = doc.error()->Text();
    } else if (const Node* a = doc->Find("a")) {
      got = a->value();
    } else {
      EXPECT_EQ(EmitYAML(*doc, {.indent = 2}), rocket + ": 1\n");
    }
    EXPECT_EQ(got, c.want);
    // As written, the tree holds the same texts.
    std::string written;
    try {
      const Node tree = LoadDocument(c.yaml);
      if (const Node* a = tree.Find("a")) written = a->value();
    } catch (const ReadFault& e) {
      written = ErrorText(e);
    }
    EXPECT_EQ(written, c.want);
  }
}

}  // namespace
}  // namespace api::yamlutil
