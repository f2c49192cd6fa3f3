#include "api/pkg/yamlutil/lookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/pkg/yamlutil/doc_value.h"
#include "api/pkg/yamlutil/parse.h"

namespace api::yamlutil {
namespace {

std::vector<std::string> Values(const Node& doc) {
  std::vector<std::string> out;
  for (const Node* v : ValuesAt(doc, {"t", "m", "k"})) out.push_back(v->value());
  return out;
}

// The tree read through KeepAlongPaths: the documents' only one.
Node Kept(const std::string& yaml) {
  Node kept;
  auto err = ForEachYAMLDocument(
      yaml,
      [&](const Node& doc) {
        kept = doc;
        return nullptr;
      },
      KeepAlongPaths({"t", "m", "k"}));
  EXPECT_EQ(err, nullptr) << err->Text();
  return kept;
}

// A tree read through KeepAlongPaths gives ValuesAt what the whole tree
// gives, through merge keys, lists of them and aliases of nodes that stand
// where nothing is kept.
TEST(KeepAlongPathsTest, KeepsWhatThePathsRead) {
  struct Case {
    const char* name;
    std::string yaml;
    std::vector<std::string> values;
  } cases[] = {
      {"the mapping's own", "t:\n  m:\n    k: v1\nother: [1, {k: v2}]\n", {"v1"}},
      {"given twice", "t:\n  m:\n    k: v1\n    k: v2\n", {"v1", "v2"}},
      {"a merged mapping", "base: &b {m: {k: v1}}\nt:\n  <<: *b\n", {"v1"}},
      {"the first of a merge list that has the key",
       "x: &x {k: v1}\ny: &y {k: v2}\nt:\n  m:\n    <<: [{a: 1}, 7, *x, *y]\n",
       {"v1"}},
      {"the own over the merged", "b: &b {k: v2}\nt:\n  m: {<<: *b, k: v1}\n", {"v1"}},
      {"merged into the top level", "b: &b {t: {m: {k: v1}}}\n<<: *b\n", {"v1"}},
      {"a binary key by its bytes", "t:\n  m:\n    !!binary aw==: v1\n", {"v1"}},
      {"an alias of a value where nothing is kept", "drop: [{x: &s v1}]\nt: {m: {k: *s}}\n", {"v1"}},
      {"a quoted merge key is an ordinary one", "b: &b {k: v1}\nt:\n  m: {'<<': *b}\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = ParseYAML(c.yaml);
    ASSERT_TRUE(whole.ok()) << whole.error()->Text();
    EXPECT_EQ(Values(*whole), c.values);
    EXPECT_EQ(Values(Kept(c.yaml)), c.values);
  }
}

// What no path reads is dropped as it is read: a long list beside the
// path, the pairs of other keys, the items of a list that keep nothing.
TEST(KeepAlongPathsTest, DropsTheRest) {
  std::string yaml = "name: group-1\nitems:\n";
  for (int i = 0; i < 1000; ++i) yaml += "- {t: x}\n";
  yaml += "t:\n  m:\n    k: v1\n    other: v2\n  list: [{a: 1}, {m: {}}]\n";
  const Node kept = Kept(yaml);
  EXPECT_EQ(EmitYAML(kept, {.indent = 2}), "t:\n  m:\n    k: v1\n");
}

// The pairs of a mapping as a reader resolves them, in order, and the first
// merge value that lends nothing.
TEST(ForEachResolvedPairTest, MergedPairsInOrder) {
  struct Case {
    const char* name;
    std::string yaml;  // the pairs of its "t"
    std::string pairs;
    std::string refused;  // the text of the first merge value that is no mapping
  } cases[] = {
      {"no merge key", "t: {a: 1, b: 2, a: 3}", "a=1 b=2 a=3", ""},
      {"own pairs first, then the merged ones they do not give", "m: &m {a: 1, c: 3}\nt: {<<: *m, a: 0, b: 2}",
       "a=0 b=2 c=3", ""},
      {"of a list, the first that gives a key", "x: &x {a: 1}\ny: &y {a: 2, b: 2}\nt: {<<: [*x, *y]}", "a=1 b=2", ""},
      {"a merged mapping's own merges", "x: &x {a: 1, b: 1}\ny: &y {<<: *x, b: 2}\nt: {<<: *y}", "b=2 a=1", ""},
      // Of two merge keys, the later wins: its pairs come first.
      {"of two merge keys, the later that gives a key", "t: {<<: {a: 1, b: 1}, <<: {a: 2}}", "a=2 b=1", ""},
      {"one mapping merged twice", "m: &m {a: 1}\nt: {<<: *m, c: 3, <<: *m}", "c=3 a=1", ""},
      {"a later list over an earlier merge key, its first mapping over the next",
       "t: {<<: {a: 1, c: 1}, <<: [{b: 2}, {a: 3, b: 3}]}", "b=2 a=3 c=1", ""},
      {"a mapping's own key given twice is handed on twice", "t: {<<: {a: 1}, <<: {a: 2, a: 3}}", "a=2 a=3", ""},
      {"the first value in the text that lends nothing", "t: {<<: [{a: 1}, five], <<: six, b: 2}", "b=2 a=1", "five"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = ParseYAML(c.yaml);
    ASSERT_TRUE(doc.ok()) << doc.error()->Text();
    std::string pairs;
    const Node* refused = ForEachResolvedPair(*doc->Find("t"), [&](const Node& key, const Node& value) {
      pairs += (pairs.empty() ? "" : " ") + key.value() + "=" + value.value();
    });
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(refused ? refused->value() : "", c.refused);
  }
}

// The pairs of a document's values: a mapping's own and those of every
// value in it.
size_t PairsOf(const pkg::protojson::DocValue& v) {
  size_t pairs = v.kind == pkg::protojson::DocValue::Kind::kMapping ? v.items.size() / 2 : 0;
  for (const auto& item : v.items) pairs += PairsOf(item);
  return pairs;
}

// A chain of merges through aliases, "aN: &aN {<<: *aN-1, ...}", read as a
// document is resolved once per mapping: the merge steps stay within a
// small multiple of the pairs the document resolves to, whether each link
// gives again the keys it merges (a document as long as its text) or adds
// keys of its own (each link holding all the keys before it).
TEST(MergeResolverTest, ChainsCostThePairsTheyResolveTo) {
  struct Case {
    const char* name;
    int links;
    std::function<std::string(int link)> keys;
    size_t last_pairs;  // of the chain's last mapping
  } cases[] = {
      {"each link giving again the keys it merges", 400,
       [](int link) { return "k0: " + std::to_string(link) + ", k1: " + std::to_string(link); }, 2},
      {"each link adding a key", 300, [](int link) { return "k" + std::to_string(link) + ": v"; }, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string yaml = "a0: &a0 {" + c.keys(0) + "}\n";
    for (int i = 1; i < c.links; ++i) {
      yaml += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {<<: *a" + std::to_string(i - 1) + ", " +
              c.keys(i) + "}\n";
    }
    auto doc = ParseYAML(yaml);
    ASSERT_TRUE(doc.ok()) << doc.error()->Text();
    const size_t before = MergeSteps();
    auto value = DocValueOf(*doc, yaml);
    const size_t steps = MergeSteps() - before;
    ASSERT_TRUE(value.ok()) << value.error()->Text();
    EXPECT_EQ(value->items.back().items.size() / 2, c.last_pairs);
    EXPECT_LE(steps, 2 * PairsOf(*value));
  }
}

}  // namespace
}  // namespace api::yamlutil
