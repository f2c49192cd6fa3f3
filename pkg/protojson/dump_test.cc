/*
 * Checks that Dump writes valid documents as the library does and names the first bad key or
 * string by its JSON pointer instead of throwing.
 */
#include "pkg/protojson/dump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pkg::protojson {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(DumpTest, RefusesTextThatIsNotUTF8InsteadOfThrowing) {
  struct Row {
    std::string name;
    // Keeps keys in the order given, so the first row expects "b" before "a"; plain json would
    // sort them.
    ordered_json doc;
    std::string want;  // the text, or the error's
  } rows[] = {
      {"valid text is the library's own", ordered_json{{"b", "caf\xc3\xa9"}, {"a", {1, "x"}}},
       R"({"b":"café","a":[1,"x"]})"},
      {"a value", ordered_json{{"id", "k"}, {"name", "caf\xe9"}}, "the text at /name is not valid UTF-8"},
      {"a value in a list", ordered_json{{"spec", {{"ids", {"a", "\xff"}}}}}, "the text at /spec/ids/1 is not valid UTF-8"},
      {"a key, shown with its bad byte", ordered_json{{"a/b~\xe9", 1}}, "the text at /a~1b~0\\xE9 is not valid UTF-8"},
      {"the document itself", ordered_json("\xc0\xaf"), "the text is not valid UTF-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto got = Dump(row.doc);
    EXPECT_EQ(got.ok() ? *got : got.error()->Text(), row.want);
  }
  // The indent of 2 is passed on to the library; the rows above use the default of -1, which
  // writes one line.
  auto indented = Dump(json{{"a", 1}}, 2);
  ASSERT_TRUE(indented.ok());
  EXPECT_EQ(*indented, "{\n  \"a\": 1\n}");
}

}  // namespace
}  // namespace pkg::protojson
