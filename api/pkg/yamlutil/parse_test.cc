#include "api/pkg/yamlutil/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace api::yamlutil {
namespace {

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

}  // namespace
}  // namespace api::yamlutil
