// Every kind of reader of YAML the tool has reads a text as the reference
// YAML parser (libyaml) reads it: what that parser refuses, each refuses at
// the same line and column for the same reason, and what it reads, each
// reads as the same documents. The readers run in process: the first
// document with the later ones checked, with its scalars resolved and as
// written; a file rewritten whole, which refuses a second document; every
// document in turn; a request file or payload made JSON; a container
// declaration; the profiles file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/config/profiles.h"
#include "cli/pkg/public/compute/instance/container_spec.h"

namespace oru::testing {
namespace {

using api::yamlutil::Node;

// A document as Python writes what the reference parser's loader gives: a
// plain scalar by the type it resolves to, any other as text.
std::string Repr(const Node& node) {
  if (node.kind() != Node::Kind::kScalar) {
    const bool mapping = node.kind() == Node::Kind::kMapping;
    std::string out = mapping ? "{" : "[";
    for (size_t i = 0; i < node.content().size(); ++i) {
      if (i > 0) out += mapping && i % 2 == 1 ? ": " : ", ";
      out += Repr(node.content()[i]);
    }
    return out + (mapping ? "}" : "]");
  }
  if (api::yamlutil::IsNull(node)) return "None";
  if (node.tag() == Node::Tag::kNone && node.style() == Node::Style::kAny) {
    switch (api::yamlutil::ResolvePlain(node.value())) {
      case Node::Tag::kInt: return node.value();
      case Node::Tag::kBool: return node.value()[0] == 't' || node.value()[0] == 'T' ? "True" : "False";
      default: break;
    }
  }
  return "'" + node.value() + "'";
}

std::string Text(const fendral::errors::Error& err) { return err ? err->Text() : ""; }

TEST(YamlReadersTest, EveryReaderReadsATextAsTheReferenceParserDoes) {
  struct Row {
    const char* name;
    std::string text;
    // The reference's answer: the documents it reads, each as Python writes
    // it, or the place and reason of its refusal ("line 1, column 4: ...").
    std::vector<std::string> documents;
    std::string refused = "";
    // Where a second document starts: a reader of one document only refuses
    // the text there.
    std::string second = "";
  } rows[] = {
      // A second document starts only at "---": after a complete value any
      // other text is refused where it starts, a comma first among them.
      {"a comma after a list", "[{key: a, text_value: v1}],", {},
       "line 1, column 27: text after the end of the document, where only '---' may start another"},
      {"a comma and a word after a list", "[a], x", {},
       "line 1, column 4: text after the end of the document, where only '---' may start another"},
      {"after a mapping", "{}, x", {},
       "line 1, column 3: text after the end of the document, where only '---' may start another"},
      {"after a quoted text", "\"a\", x", {},
       "line 1, column 4: text after the end of the document, where only '---' may start another"},
      {"after two quoted texts", "'a', 'b'", {},
       "line 1, column 4: text after the end of the document, where only '---' may start another"},
      {"after a JSON object", "{\"name\": \"t1\"},", {},
       "line 1, column 15: text after the end of the document, where only '---' may start another"},
      {"a second list", "[{key: a, text_value: v1}] [{key: b, text_value: v2}]", {},
       "line 1, column 28: text after the end of the document, where only '---' may start another"},
      {"a second mapping", "{name: t1} {description: d2}", {},
       "line 1, column 12: text after the end of the document, where only '---' may start another"},
      {"a word after a mapping", "{name: t1, source_id: s1} junk", {},
       "line 1, column 27: text after the end of the document, where only '---' may start another"},
      {"text after the end marker on its line", "a: 1\n... x", {},
       "line 2, column 5: text after the end of the document, where only '---' may start another"},
      {"a document after the end marker without its own", "a: 1\n...\nb: 2\n", {},
       "line 3, column 1: text after the end of the document, where only '---' may start another"},
      {"a closing bracket more", "[a]]", {}, "line 1, column 4: a closing bracket with no opening one"},
      {"a comma alone", ",", {}, "line 1, column 1: a ',' with no value before it"},
      {"a closing bracket alone", "]", {}, "line 1, column 1: a closing bracket with no opening one"},
      // An empty entry is no value.
      {"an empty entry of a mapping", "labels: {a: x,, b: y}", {}, "line 1, column 15: a ',' with no value before it"},
      {"an empty entry of a list", "[a,,b]", {}, "line 1, column 4: a ',' with no value before it"},
      // A line of a block mapping with no ':' is no key.
      {"a line with no ':'", "name: ep1\nfolder_id\n", {}, "line 3, column 1: no ':' after the key at line 2, column 1"},
      {"a profile's last line", "current: default\nprofiles:\n  default:\n    folder-id: f1\n    cloud-id\n", {},
       "line 6, column 1: no ':' after the key at line 5, column 5"},
      {"a key's last line", "id: k1\nprivate_key:SEKRIT\n", {},
       "line 3, column 1: no ':' after the key at line 2, column 1"},
      // What stands at a block collection's indentation that is none of its
      // entries, and what follows a flow collection's value where only a ','
      // or its closing bracket may.
      {"a key after a list at its indentation", "- key: k1\n  text_value: v1\nkey: k2", {},
       "line 3, column 1: a key at the indentation of a list's '-' entries"},
      {"a list entry after a mapping at its indentation", "a: 1\n- b", {},
       "line 2, column 1: a '-' list entry at the indentation of a mapping's keys"},
      {"a ':' with no key", "a: 1\n: b", {}, "line 2, column 1: a ':' with no key before it"},
      {"a ':' right after a key", "a:\n  'b':c", {}, "line 2, column 6: a ':' with no blank after it"},
      {"a key between two indentations", "a:\n  b: 1\n c: 2", {},
       "line 3, column 2: a key at an indentation that is no mapping's"},
      {"a list entry between two indentations", "a:\n  b: 1\n - c", {},
       "line 3, column 2: a '-' list entry at an indentation that is no list's"},
      {"a key after a list entry's value, deeper", "- \"a\"\n  b: c", {},
       "line 2, column 3: a key at an indentation that is no mapping's"},
      // After a complete value only a line break may come, and then a line
      // at the indentation of a collection the value stands in.
      {"text after a quoted value", "description: \"a\"b", {}, "line 1, column 17: text after a complete value"},
      {"after a list", "a: [b] c", {}, "line 1, column 8: text after a complete value"},
      {"a second anchor", "a: &a &b x", {}, "line 1, column 7: text after a complete value"},
      {"an alias after a tag", "a: !!str *a", {}, "line 1, column 10: text after a complete value"},
      {"a line after a comment", "a: b # c\n  d", {}, "line 2, column 3: text after a complete value"},
      {"in a list", "- a\n- \"b\" c", {}, "line 2, column 7: text after a complete value"},
      {"a second ':' in an entry of a '{' mapping", "{a b: c: d}", {},
       "line 1, column 8: a ':' where a ',' or the closing '}' belongs"},
      {"a second value in an entry of a '[' list", "[\"a\" b]", {},
       "line 1, column 6: more text where a ',' or the closing ']' belongs"},
      // The first fault of the text is named, whatever follows it: a byte
      // that no YAML text holds, where the reader comes to it.
      {"a fault before a NUL", std::string("name: [1,,2]\nb: 2\nc: \0\n", 23), {},
       "line 1, column 10: a ',' with no value before it"},
      {"a NUL before a fault", std::string("a: x\0\nb: [1,,2]\n", 16), {},
       "line 1, column 5: a NUL byte, which a YAML text cannot hold"},
      {"a control character in a second document", "a: 1\n--- \x01\n", {},
       "line 2, column 5: a control character, which a YAML text cannot hold", "line 2, column 1"},
      {"a tab on a line of its own", "a: 1\n\t\n", {}, "line 2, column 1: a tab in the indentation"},
      {"a second ':'", "a: b: c", {}, "line 1, column 5: a ':' where no value can start"},
      {"a quote left open", "a: \"x\n", {}, "line 2, column 1: the text ends inside a quoted value"},
      {"a list left open", "a: [b\n", {}, "line 2, column 1: a '[' list is not closed"},
      {"a mapping left open", "a: {b\n", {}, "line 2, column 1: a '{' mapping is not closed"},
      {"an alias of no anchor", "a: *b\n", {}, "line 1, column 4: an alias to an anchor that is not defined"},
      {"a tag handle never named", "a: !e!x y\n", {}, "line 1, column 4: a tag handle that no %TAG directive names"},
      {"an unknown directive", "%FOO x\n--- a\n", {}, "line 1, column 5: an unknown directive"},
      {"an unknown escape", "a: \"\\q\"\n", {}, "line 1, column 5: an unknown escape in a quoted value"},
      {"a block indentation of 0", "a: |0\n  x\n", {}, "line 1, column 5: a block value's indentation given as 0"},
      {"a reserved character", "a: @b\n", {}, "line 1, column 4: text that starts nothing known"},
      {"a fault in the second document", "a: 1\n---\nb: 2\n]\n", {},
       "line 4, column 1: a closing bracket with no opening one", "line 2, column 1"},
      // A surrogate pair of escapes, which the reference refuses escape by
      // escape, is read as JSON reads it: the one character it encodes.
      {"a pair of escapes", "{\"name\": \"t1\", \"description\": \"rocket \\ud83d\\ude80\"}",
       {"{'name': 't1', 'description': 'rocket \xF0\x9F\x9A\x80'}"}},
      {"an escape of a surrogate alone", "{\"name\": \"t1\", \"description\": \"rocket \\ud83d\"}", {},
       "line 1, column 41: an escape of a code that is no character"},
      // What the reference reads.
      {"a comma that closes a list's last entry", "[a, ]", {"['a']"}},
      {"and a mapping's", "{a: x, }", {"{'a': 'x'}"}},
      {"a comma in a comment", "a: 1 # x, y\n", {"{'a': 1}"}},
      {"two documents", "a: 1\n---\nb: 2\n", {"{'a': 1}", "{'b': 2}"}, "", "line 2, column 1"},
      {"two after an end marker", "a: 1\n...\n---\nb: 2\n", {"{'a': 1}", "{'b': 2}"}, "", "line 3, column 1"},
      {"two markers on their lines", "--- a\n--- b\n...\n", {"'a'", "'b'"}, "", "line 2, column 1"},
      {"a line that goes on a plain value", "a: 1\n    cloud-id\n", {"{'a': '1 cloud-id'}"}},
      {"a ':' inside a word", "private_key:SEKRIT", {"'private_key:SEKRIT'"}},
      {"and in a list", "[a:b]", {"['a:b']"}},
      {"a key with no value in a mapping", "{a, b: c}", {"{'a': None, 'b': 'c'}"}},
      {"explicit keys", "? a\n? b\n: c\n", {"{'a': None, 'b': 'c'}"}},
      {"nothing", "", {}},
      {"a comment only", "# c\n", {}},
      {"a value tagged null", "a: !!null x\n", {"{'a': None}"}},
      // A comment holds only what a YAML text holds.
      {"a NUL in a comment", std::string("# a\0b\nprofiles: {}\n", 18), {},
       "line 1, column 4: a NUL byte, which a YAML text cannot hold"},
      // A key's ':' stands within 1024 characters of its start.
      {"a profile name of 1025 characters", "profiles:\n  " + std::string(1025, 'p') + ": {}\n", {},
       "line 2, column 1028: a ':' where no value can start"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string error = row.refused.empty() ? "" : "invalid YAML at " + row.refused;
    std::string all;
    for (const std::string& doc : row.documents) all += (all.empty() ? "" : ", ") + doc;
    const std::string first = !error.empty() ? error : row.documents.empty() ? "None" : row.documents.front();
    const std::string one = row.second.empty() ? first
                                               : "more than one YAML document (the second starts at " + row.second +
                                                     "), where a file rewritten whole may hold one only";
    // The trees: the first document of the text, with the later ones checked
    // or refused, its tags resolved or as written; every document in turn.
    for (api::yamlutil::Later later : {api::yamlutil::Later::kChecked, api::yamlutil::Later::kRefused}) {
      const std::string want = later == api::yamlutil::Later::kChecked ? first : one;
      auto resolved = api::yamlutil::ParseYAML(row.text, later);
      EXPECT_EQ(resolved.ok() ? Repr(*resolved) : Text(resolved.error()), want);
      std::string written;
      try {
        written = Repr(api::yamlutil::ReadFirstDocument(row.text, api::yamlutil::Tags::kAsWritten, later));
      } catch (const api::yamlutil::ReadFault& e) {
        written = api::yamlutil::ErrorText(e);
      }
      EXPECT_EQ(written, want);
    }
    std::string walked;
    const fendral::errors::Error walk = api::yamlutil::ForEachYAMLDocument(row.text, [&](const Node& doc) {
      walked += (walked.empty() ? "" : ", ") + Repr(doc);
      return nullptr;
    });
    EXPECT_EQ(walk ? Text(walk) : "[" + walked + "]", error.empty() ? "[" + all + "]" : error);
    // The readers of what the tool sends and keeps: they refuse what the
    // reference refuses, with its words, and take what it reads for YAML
    // (their own checks of what it holds aside).
    auto json = cli::cmdcommon::ReadYAMLDocument(row.text);
    EXPECT_EQ(json.ok() ? "" : Text(json.error()), error);
    auto declaration = cli::public_::compute::instance::ParseContainerSpec(row.text);
    const std::string declared = declaration.ok() ? "" : Text(declaration.error());
    auto profiles = cli::config::ParseProfiles(row.text);
    const std::string profiled = profiles.ok() ? "" : Text(profiles.error());
    if (!error.empty()) {
      EXPECT_EQ(declared, error);
    } else {
      EXPECT_FALSE(declared.starts_with("invalid YAML")) << declared;
    }
    if (!error.empty() || !row.second.empty()) {
      EXPECT_EQ(profiled, one);
    } else {
      EXPECT_FALSE(profiled.starts_with("invalid YAML")) << profiled;
    }
  }
}

}  // namespace
}  // namespace oru::testing
