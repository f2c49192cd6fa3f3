#include "cli/pkg/encoder/table.h"

#include <map>

#include <google/protobuf/type.pb.h>
#include <gtest/gtest.h>

#include "pkg/protojson/testing/test_schema.h"
#include "pkg/strutil/quote.h"

namespace cli::encoder {
namespace {

using google::protobuf::Field;
using google::protobuf::Message;

Field MakeField(std::string name, int number, Field::Kind kind, bool packed = false) {
  Field f;
  f.set_name(std::move(name));
  f.set_number(number);
  f.set_kind(kind);
  f.set_packed(packed);
  return f;
}

std::string Render(TextEncoderRegistry& registry, const Value& value) {
  auto encoder = registry.Get(value.type());
  EXPECT_NE(encoder, nullptr);
  auto r = encoder->Encode(value);
  EXPECT_TRUE(r.ok()) << fendral::errors::TextOf(r.error());
  return r.ok() ? *r : "";
}

TEST(TableEncoderTest, TypedColumnsAndHeaderFormatting) {
  TextEncoderRegistry registry;
  ASSERT_EQ(registry.RegisterTableEncoder(Field::descriptor(),
                                          ToCellPrinters<Field>({
                                              {"INSTANCE_ID", &Field::name},
                                              {"number", &Field::number},
                                              {"KIND", &Field::kind},
                                              {"is.packed", kAlignCenter, &Field::packed},
                                              {"_", [](const Field& f) { return f.name() + "!"; }},
                                          })),
            nullptr);
  std::vector<Field> rows = {MakeField("a", 42, Field::TYPE_STRING, true), MakeField("bb", -7, Field::TYPE_INT64)};
  EXPECT_EQ(Render(registry, Value::List<Field>(rows)),
            "+-------------+--------+-------------+-----------+-----+\n"
            "| INSTANCE ID | NUMBER |    KIND     | IS PACKED |     |\n"
            "+-------------+--------+-------------+-----------+-----+\n"
            "| a           |     42 | TYPE_STRING |   true    | a!  |\n"
            "| bb          |     -7 | TYPE_INT64  |   false   | bb! |\n"
            "+-------------+--------+-------------+-----------+-----+\n");
  EXPECT_EQ(Render(registry, Value::List<Field>({})),
            "+-------------+--------+------+-----------+---+\n"
            "| INSTANCE ID | NUMBER | KIND | IS PACKED |   |\n"
            "+-------------+--------+------+-----------+---+\n"
            "+-------------+--------+------+-----------+---+\n");
  // The guard of a value of another type.
  auto wrong = registry.Get(ListTypeName(Field::descriptor()))->Encode(Value::RawBytes("x"));
  EXPECT_EQ(fendral::errors::TextOf(wrong.error()).rfind("unexpected type", 0), 0u);
}

class NameTableTest : public ::testing::Test {
 protected:
  // A table whose every column shows the name field, with the given
  // headers and alignment codes.
  std::string Table(const std::vector<std::pair<std::string, int>>& columns, std::vector<std::string_view> names) {
    const auto* name = schema_.folder()->FindFieldByName("name");
    std::vector<CellPrinter> printers;
    for (const auto& [header, align] : columns) {
      printers.push_back({header, align, [name](const Message& m) { return m.GetReflection()->GetString(m, name); }});
    }
    TextEncoderRegistry registry;
    EXPECT_EQ(registry.RegisterTableEncoder(schema_.folder(), printers), nullptr);
    std::vector<MessagePtr> items;
    for (auto n : names) {
      auto m = schema_.Parse("");
      m->GetReflection()->SetString(m.get(), name, std::string(n));
      items.push_back(m);
    }
    return Render(registry, Value::List(schema_.folder(), std::move(items)));
  }

  pkg::protojson::testing::TestSchema schema_;
};

TEST_F(NameTableTest, Alignment) {
  EXPECT_EQ(Table({{"A", 0}, {"C", 1}, {"R", 2}, {"L", 3}, {"X", 9}}, {"42", "-7", "3.5", "", "10 GB", "1.2.3"}),
            "+-------+-------+-------+-------+-------+\n"
            "|   A   |   C   |   R   |   L   |   X   |\n"
            "+-------+-------+-------+-------+-------+\n"
            "|    42 |  42   |    42 | 42    |    42 |\n"
            "|    -7 |  -7   |    -7 | -7    |    -7 |\n"
            "|   3.5 |  3.5  |   3.5 | 3.5   |   3.5 |\n"
            "|       |       |       |       |       |\n"
            "| 10 GB | 10 GB | 10 GB | 10 GB | 10 GB |\n"
            "| 1.2.3 | 1.2.3 | 1.2.3 | 1.2.3 | 1.2.3 |\n"
            "+-------+-------+-------+-------+-------+\n");
}

TEST_F(NameTableTest, Wrapping) {
  // 44 columns of short words wrap at 30; the column is as wide as the limit.
  EXPECT_EQ(Table({{"D", 0}}, {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"}),
            "+--------------------------------+\n"
            "|               D                |\n"
            "+--------------------------------+\n"
            "| aaaa bbbb cccc dddd eeee ffff  |\n"
            "| gggg hhhh iiii                 |\n"
            "+--------------------------------+\n");
  // A word longer than the limit is not split and widens the column.
  std::string word(40, 'w');
  EXPECT_EQ(Table({{"D", 0}}, {word + " x"}), "+" + std::string(42, '-') + "+\n|" + std::string(20, ' ') + "D" +
                                                std::string(21, ' ') + "|\n+" + std::string(42, '-') + "+\n| " + word +
                                                " |\n| x" + std::string(39, ' ') + " |\n+" + std::string(42, '-') +
                                                "+\n");
  // Minimum raggedness, not greedy: greedy would leave "ccccccccc" alone.
  EXPECT_EQ(WrapString("aaaaaa bbbbbbbbbbbb cccccccccccccc ddddddd", 20),
            (std::vector<std::string>{"aaaaaa bbbbbbbbbbbb", "cccccccccccccc", "ddddddd"}));
  EXPECT_EQ(WrapString("aaa bb cc ddddd", 6), (std::vector<std::string>{"aaa", "bb cc", "ddddd"}));
}

TEST_F(NameTableTest, MultiLineCellPadsTheOtherCells) {
  const auto* name = schema_.folder()->FindFieldByName("name");
  TextEncoderRegistry registry;
  ASSERT_EQ(registry.RegisterTableEncoder(
                schema_.folder(),
                {{"NAME", 3, [name](const Message& m) { return m.GetReflection()->GetString(m, name); }},
                 {"OTHER", 0, [](const Message&) { return std::string("x"); }}}),
            nullptr);
  EXPECT_EQ(Render(registry, Value::List(schema_.folder(), {schema_.Parse("name: 'l1\\nl2'")})),
            "+------+-------+\n"
            "| NAME | OTHER |\n"
            "+------+-------+\n"
            "| l1   | x     |\n"
            "| l2   |       |\n"
            "+------+-------+\n");
}

TEST(TableWriterTest, HostileCellsAreShownAndWrappingEnds) {
  TableWriter table;
  table.SetHeader({"VALUE", "N"});
  table.SetColumnAlignment({kAlignLeft, kAlignLeft});
  // A label value that once made the wrapping loop without end.
  table.Append({"\x1b[31mred\x1b[0m", "1"});
  // A window title, a clear screen by C1 CSI, DEL and a lone CR: 35
  // columns once visible, so the cell wraps.
  table.Append({"\x1b]0;t\x07 \xC2\x9B" "2J\x7f\rx more", "2"});
  // Combining marks take no column, wide characters two.
  table.Append({"e\xCC\x81" "e\xCC\x81 \xE6\x97\xA5\xE6\x9C\xAC", "3"});
  // Bytes that are not UTF-8, and a tab.
  table.Append({"\xff\xfe\tz", "4"});
  const auto row = [](const std::string& value, int width, const std::string& n) {
    return "| " + value + std::string(30 - width, ' ') + " | " + n + " |\n";
  };
  const std::string rule = "+" + std::string(32, '-') + "+---+\n";
  EXPECT_EQ(table.Render(), rule + "|" + std::string(13, ' ') + "VALUE" + std::string(14, ' ') + "| N |\n" + rule +
                                row("\\x1b[31mred\\x1b[0m", 18, "1") +
                                row("\\x1b]0;t\\x07 \\u009b2J\\x7f\\x0dx", 30, "2") +
                                "| more" + std::string(26, ' ') + " |    |\n" +
                                row("e\xCC\x81" "e\xCC\x81 \xE6\x97\xA5\xE6\x9C\xAC", 7, "3") +
                                row("\\xff\\xfe\\x09z", 13, "4") + rule);

  // Very long words and cells of many words wrap in a bounded number of
  // steps: beside a word 5000 columns wide a line holds some 1,700 of the
  // short ones, and weighing each such line from each word would take
  // hundreds of millions.
  const std::string long_word(5000, 'w');
  std::string many_words;
  for (int i = 0; i < 200000; ++i) many_words += "ab ";
  const size_t before = WeighedLines();
  TableWriter big;
  big.SetHeader({"A", "B"});
  big.Append({long_word + " x " + many_words, "\x1b" + long_word});
  big.Append({many_words, "y"});
  const std::string out = big.Render();
  EXPECT_LE(WeighedLines() - before, 64 * many_words.size());
  EXPECT_NE(out.find("| " + long_word + " |"), std::string::npos);
  EXPECT_NE(out.find("\\x1b" + long_word), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(DisplayWidthTest, WideCharactersAndColours) {
  EXPECT_EQ(DisplayWidth("abc"), 3);
  EXPECT_EQ(DisplayWidth("\xE6\x97\xA5\xE6\x9C\xAC"), 4);  // two CJK ideographs
  EXPECT_EQ(DisplayWidth("\033[31mred\033[0m"), 3);
  EXPECT_EQ(DisplayWidth("\033[1;22;333Kx\033[m"), 1);
  EXPECT_EQ(DisplayWidth("\033[1234mx"), 7) << "four digits are no colour: only the escape is invisible";
  EXPECT_EQ(DisplayWidth("\033[1;mx"), 5) << "a ';' with no number after it ends no colour";
  // A peer's text of any length is measured without deep recursion.
  std::string endless = "\033[1";
  for (int i = 0; i < 200000; ++i) endless += ";1";
  EXPECT_EQ(DisplayWidth(endless + "m"), 0);
  EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1);  // combining accent
  // One byte of another kind at every place of a longer text, where the
  // printable run is measured a word at a time.
  struct Case {
    std::string_view byte;
    int width;  // of the byte, in a text of 19 more columns
  } cases[] = {{" ", 1}, {"~", 1}, {"\x7f", 0}, {"\x1f", 0}, {"\xC3\xA9", 1}, {"\xE6\x97\xA5", 2}, {"\xff", 1}};
  for (const auto& c : cases) {
    for (size_t at = 0; at < 20; ++at) {
      std::string text(19, 'a');
      text.insert(at, c.byte);
      EXPECT_EQ(DisplayWidth(text), 19 + c.width) << pkg::strutil::Quote(text);
    }
  }
}

TEST(CellTextTest, DefaultTextForms) {
  EXPECT_EQ(CellText(std::string("s")), "s");
  EXPECT_EQ(CellText(int64_t{-5}), "-5");
  EXPECT_EQ(CellText(uint32_t{7}), "7");
  EXPECT_EQ(CellText(true), "true");
  EXPECT_EQ(CellText(Field::TYPE_BOOL), "TYPE_BOOL");
  EXPECT_EQ(CellText(static_cast<Field::Kind>(99)), "99");
  EXPECT_EQ(CellText(0.5), "0.5");
  EXPECT_EQ(CellText(123456.0), "123456");
  EXPECT_EQ(CellText(1e6), "1e+06");
  EXPECT_EQ(CellText(0.1f), "0.1");
}

TEST(TableRegistrationTest, Failures) {
  TextEncoderRegistry registry;
  EXPECT_EQ(fendral::errors::TextOf(registry.RegisterTableEncoder(Field::descriptor(), {})), "no row printers passed");
  auto cols = ToCellPrinters<Field>({{"NAME", &Field::name}});
  ASSERT_EQ(registry.RegisterTableEncoder(Field::descriptor(), cols), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(registry.RegisterTableEncoder(Field::descriptor(), cols)),
            "text encoder is already registered for type list of google.protobuf.Field");
}

TEST(TableRegistrationDeathTest, MustRegisterAborts) {
  EXPECT_DEATH(MustRegisterTableEncoder(Field::descriptor(), {}), "table encoder register failed: no row printers passed");
}

}  // namespace
}  // namespace cli::encoder
