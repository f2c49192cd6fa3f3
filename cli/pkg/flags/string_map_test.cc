/*
 * Checks the CSV record reader and writer first, then the two map flags built on them. The flag
 * tests go through a FlagSet or call Set directly, and look at the caller's map, the printed text
 * and the errors. Together they pin the rule that the first occurrence drops the default and later
 * ones add to it.
 */
#include "cli/pkg/flags/string_map.h"

#include <gtest/gtest.h>

#include "pkg/strutil/csv.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {

using pkg::strutil::ReadCSVRecord;
using pkg::strutil::WriteCSVRecord;
namespace {

TEST(CSVTest, ReadRecord) {
  // Quotes must enclose a whole field, and a doubled quote inside them stands for one. A trailing
  // comma opens one more field, which is empty.
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"a=1,b=2", {"a=1", "b=2"}},
      {"\"c=x,y\",d", {"c=x,y", "d"}},
      {"\"q=\"\"x\"\"\"", {"q=\"x\""}},
      {" a, b", {" a", " b"}},  // leading blanks stay
      {"\"multi\nline\",x", {"multi\nline", "x"}},
      {"\n\na,b\r\n\n", {"a", "b"}},  // line ends around the record drop nothing
      {"\"a\nb\"\n", {"a\nb"}},
      {"a,", {"a", ""}},
  };
  for (const auto& c : cases) {
    auto got = ReadCSVRecord(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error()->Text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  // Positions count from 1. For an unfinished quote the column is one past the last character, so
  // the four characters of "\"abc" give column 5. The record's starting line is named when the
  // error falls on another line.
  struct Bad {
    const char* text;
    const char* want;
  } bad[] = {
      {"a\"b", "a double quote inside an unquoted value at line 1, column 2"},
      {"\"a\"b", "a lone double quote inside a quoted value at line 1, column 3"},
      {"\"abc", "the text ends inside a quoted value at line 1, column 5"},
      // The error's line is not the record's first.
      {"\n\"a\nbc\"d",
       "a lone double quote inside a quoted value at line 3, column 3 of the record that starts on line 2"},
      {"x,\"a\nb", "the text ends inside a quoted value at line 2, column 2 of the record that starts on line 1"},
      // A second record would be dropped unread.
      {"a=1\nb=2", "a line end outside a quoted value at line 1, column 4"},
      {"a=1\r\n\r\nb=2", "a line end outside a quoted value at line 1, column 4"},
      {"\"a\nb\"\nc", "a line end outside a quoted value at line 2, column 3 of the record that starts on line 1"},
  };
  for (const auto& c : bad) {
    auto got = ReadCSVRecord(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error()->Text(), c.want);
  }
}

TEST(CSVTest, WriteRecordQuotesWhereNeeded) {
  // A comma, a double quote, a leading blank or a line end makes a field need quotes, and "a=1"
  // has none of them. The quotes inside a field are doubled so that the reader can restore it.
  EXPECT_EQ(WriteCSVRecord({"a=1", "b=x,y", "c=\"q\"", " d", "e=\n"}),
            "a=1,\"b=x,y\",\"c=\"\"q\"\"\",\" d\",\"e=\n\"");
  EXPECT_EQ(WriteCSVRecord({}), "");
}

TEST(StringMapTest, OccurrencesMergeAndReplaceTheDefault) {
  StringMap labels;
  pkg::cmdline::FlagSet fs("test");
  StringMapVar(fs, &labels, "labels", {{"default", "1"}}, "");
  EXPECT_EQ(fs.Lookup("labels")->def_value, "default=1");
  EXPECT_EQ(fs.Lookup("labels")->value->Type(), "key=value[,key=value...]");
  // The first occurrence drops default=1 and leaves a=1,b=2. The second adds c and overwrites a
  // with "1=2", and the third adds d, whose quotes keep the comma in its value.
  ASSERT_EQ(fs.Parse({"--labels", "a=1,b=2", "--labels", "c=3,a=1=2", "--labels", "\"d=x,y\""}), nullptr);
  EXPECT_EQ(labels, (StringMap{{"a", "1=2"}, {"b", "2"}, {"c", "3"}, {"d", "x,y"}}));
  // The text printed for d is quoted again, so it could be given back as a flag's argument.
  EXPECT_EQ(fs.Lookup("labels")->value->String(), "a=1=2,b=2,c=3,\"d=x,y\"");
}

TEST(StringMapTest, Errors) {
  StringMap m;
  StringMapValue value(&m);
  auto err = value.Set("a=1,b");
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(), "invalid key-value pair 'b'");
  // A quote that opens after "a=" comes too late, since the field has already begun unquoted. It
  // stands in column 3.
  err = value.Set("a=\"x\"");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "a double quote inside an unquoted value at line 1, column 3");
  // Both failures above stored nothing, and an empty text is a valid empty map.
  ASSERT_EQ(value.Set(""), nullptr);
  EXPECT_TRUE(m.empty());
}

// A key is a name, which must be text: one that is not UTF-8 fails the
// parse naming the flag, of either kind of map flag. A value is kept as
// given, for the command to read as what it fills (a file's name, a text).
TEST(StringMapTest, KeysThatAreNotUTF8AreRefused) {
  StringMap m;
  std::vector<StringMap> maps;
  pkg::cmdline::FlagSet fs("test");
  StringMapVar(fs, &m, "properties", {}, "");
  StringMapsVar(fs, &maps, "set", {}, "");
  // The bad key comes second, yet a=1 is not kept either: the last check of `m` finds just the
  // path.
  EXPECT_EQ(fs.Parse({"--properties", "a=1,k\xff=2"})->Text(), "value of --properties is not valid UTF-8");
  EXPECT_EQ(fs.Parse({"--set=\xc3=1"})->Text(), "value of --set is not valid UTF-8");
  ASSERT_EQ(fs.Parse({"--properties", "path=/tmp/f\xff"}), nullptr);
  EXPECT_EQ(m, (StringMap{{"path", "/tmp/f\xff"}}));
}

TEST(StringMapsTest, OneMapPerOccurrence) {
  std::vector<StringMap> maps;
  pkg::cmdline::FlagSet fs("test");
  StringMapsVar(fs, &maps, "host", {{{"old", "1"}}}, "");
  EXPECT_EQ(fs.Lookup("host")->def_value, "['old=1']");
  // The first pair takes 11 characters, the bracketed second 14 and the quoted third 21.
  EXPECT_EQ(fs.Lookup("host")->value->Type().size(), 46u);
  // The default list held one map, so a size of 2 shows that it was cleared before the first was
  // added.
  ASSERT_EQ(fs.Parse({"--host=a=1,b=2", "--host=c=3"}), nullptr);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(fs.Lookup("host")->value->String(), "['a=1,b=2', 'c=3']");

  std::vector<StringMap> once;
  StringMapsValue value(&once);
  // An empty text counts as an occurrence and adds a map with no entries.
  ASSERT_EQ(value.Set(""), nullptr);
  EXPECT_EQ(once, std::vector<StringMap>{StringMap{}});
  EXPECT_EQ(value.String(), "['']");
}

}  // namespace
}  // namespace cli::flags
