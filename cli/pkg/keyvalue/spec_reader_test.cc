#include "cli/pkg/keyvalue/spec_reader.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::keyvalue {
namespace {

// "key: v1 | v2; key2: ..." with "<none>" for a bare key, for compact rows.
std::string Show(const SpecValues& values) {
  std::string out;
  for (const auto& [key, items] : values) {
    if (!out.empty()) out += "; ";
    out += key + ":";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? " | " : " ") + (items[i] ? *items[i] : "<none>");
  }
  return out;
}

TEST(SpecReaderTest, KeysAndValues) {
  struct Case {
    const char* spec;
    const char* want;
  } cases[] = {
      {"size=10,type=ssd", "size: 10; type: ssd"},
      {"a=1, b = 2,", "a: 1; b: 2"},
      {"ids=[a,b],name=x", "ids: a,b; name: x"},
      {"x=[ a , b ]", "x: a , b"},
      {"labels={a=1,b=2}", "labels: a=1,b=2"},
      {"a={b=[1,2]}", "a: b=1,2"},
      {"k=[a,b],k=c", "k: a,b | c"},
      {"k=[]", "k: "},
      {"flag,flag=false", "flag: <none> | false"},
      {"a = b = c", "a: b = c"},
      {"a=1,,b=2", "a: 1; : <none>; b: 2"},
      {"na[me]=x", "name: x"},
      {"[a{b]c}=1", "abc: 1"},  // the two kinds are independent
      {"", ""},
      {"   ", ""},
      {",", ""},
      {",,", ": <none> | <none>"},
      {",a", ": <none>; a: <none>"},
      // Quotes never protect a top-level comma.
      {"a=\"x,y\"", "a: \"x; y\": <none>"},
      // Two quotes in a row read as one.
      {"q=say \"\"hi\"\"", "q: say \"hi\""},
      // A value ending in a quote runs on into the next property.
      {"a=x\",b=y", "a: x\",\"b=y"},
      // Inside brackets a quote before a comma ends the property there.
      {"a=[x\",y]", "a: x; y\": <none>"},
      {"a=\"\"\"\"", "a: \"\""},
      {"name=caf\xc3\xa9", "name: caf\xc3\xa9"},
      {"bad=\xff", "bad: \xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    auto got = ReadSpec(c.spec);
    ASSERT_TRUE(got.ok()) << c.spec << ": " << got.error()->Text();
    EXPECT_EQ(Show(*got), c.want) << c.spec;
  }
}

TEST(SpecReaderTest, BracketErrors) {
  struct Case {
    const char* spec;
    const char* want;
  } cases[] = {
      {"  a=[x,[y]", "unexpected open bracket '[' at pos 5: there is another open bracket '[' before, without matching close"},
      {"a]", "unexpected close bracket ']' at pos 1: there is no open bracket '[' before without matching close"},
      {"a={{}}", "unexpected open bracket '{' at pos 3: there is another open bracket '{' before, without matching close"},
      {"\xc3\xa9}", "unexpected close bracket '}' at pos 2: there is no open bracket '{' before without matching close"},
      {"a=[x", "there is open bracket '[' without matching close"},
      {"a=[{x", "there is open bracket '[' without matching close"},
      {"a={x", "there is open bracket '{' without matching close"},
  };
  for (const auto& c : cases) {
    auto got = ReadSpec(c.spec);
    ASSERT_FALSE(got.ok()) << c.spec;
    EXPECT_TRUE(framework::clierrors::IsClientSideError(got.error()));
    EXPECT_EQ(got.error()->Text(), c.want);
  }
}

}  // namespace
}  // namespace cli::keyvalue
