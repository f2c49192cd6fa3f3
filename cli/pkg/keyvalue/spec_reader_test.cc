#include "cli/pkg/keyvalue/spec_reader.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/genutil/utf8.h"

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
      // A line end is a character of its value: nothing after it is dropped.
      {"a=1\nb=2,c=3", "a: 1\nb=2; c: 3"},
      // Double quotes in pairs are ordinary characters, also around a value
      // at the end and around commas inside brackets.
      {"q=say \"hi\" now,a=1", "q: say \"hi\" now; a: 1"},
      {"a=1,q=\"x\"", "a: 1; q: \"x\""},
      {"b=2,a=[\"x,y\"]", "b: 2; a: \"x,y\""},
      // A single double quote is a character of its value, wherever it
      // stands; it protects no comma.
      {"role=vi\"ew", "role: vi\"ew"},
      {"a=x\"", "a: x\""},
      {"a=\"x,y\"", "a: \"x; y\": <none>"},
      {"name=\"app,password=S3cretPW1", "name: \"app; password: S3cretPW1"},
      {"a=[x\"y,z]", "a: x\"y,z"},
      // Two double quotes in a row read as one, wherever they stand; the
      // brackets dropped between two do not part them.
      {"role=vi\"\"ew,subject=userAccount:u1", "role: vi\"ew; subject: userAccount:u1"},
      {"q=say \"\"hi\"\"", "q: say \"hi\""},
      {"a=\"\"", "a: \""},
      {"a=x\"\",b=y", "a: x\"; b: y"},
      {"a=\"[]\"", "a: \""},
      {"a=\"\"\"\"", "a: \"\""},
      {"name=caf\xc3\xa9", "name: caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    auto got = ReadSpec(c.spec);
    ASSERT_TRUE(got.ok()) << c.spec << ": " << got.error()->Text();
    EXPECT_EQ(Show(*got), c.want) << c.spec;
  }
}

TEST(SpecReaderTest, BracketAndQuoteErrors) {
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
      // Quotes the reader would not read as themselves: they would merge,
      // split or shorten properties.
      {"name=app\",password=S3cretPW5", "unexpected double quote at pos 8: a double quote right before a comma"},
      {"a=\"x\",b=y", "unexpected double quote at pos 4: a double quote right before a comma"},
      {"a=[x\",y]", "unexpected double quote at pos 4: a double quote right before a comma"},
      {"a=[\"x,y\"],b=2", "unexpected double quote at pos 7: a double quote right before a comma"},
      {"a=\"x\"\nb=1", "unexpected double quote at pos 4: a double quote right before a line end"},
      // A pair does not end a run of quotes: the third stands alone.
      {"a=x\"\"\",b=y", "unexpected double quote at pos 5: a double quote right before a comma"},
  };
  for (const auto& c : cases) {
    auto got = ReadSpec(c.spec);
    ASSERT_FALSE(got.ok()) << c.spec;
    EXPECT_TRUE(framework::clierrors::IsClientSideError(got.error()));
    EXPECT_EQ(got.error()->Text(), c.want);
  }
}

// A byte that is not UTF-8, in a key or a value, inside brackets or quotes,
// or a character cut short: the whole spec is refused as not text, and the
// error shows none of it.
TEST(SpecReaderTest, TextThatIsNotUTF8IsRefused) {
  for (const char* spec : {"bad=\xff", "k\xfe=v", "a=[x,\xc0\x80]", "q=\"p\xed\xa0\x80\"", "name=caf\xc3"}) {
    auto got = ReadSpec(spec);
    ASSERT_FALSE(got.ok()) << spec;
    ASSERT_NE(pkg::genutil::FindInvalidUTF8(got.error()), nullptr) << got.error()->Text();
    EXPECT_EQ(got.error()->Text(), "the spec text is not valid UTF-8");
  }
}

}  // namespace
}  // namespace cli::keyvalue
