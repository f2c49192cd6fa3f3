#include "pkg/strutil/quote.h"

#include <gtest/gtest.h>

namespace pkg::strutil {
namespace {

TEST(QuoteTest, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      // Invalid UTF-8 bytes, a lone continuation byte, an overlong form, a surrogate.
      {"\xff", R"("\xff")"},
      {"a\x80z", R"("a\x80z")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      // Printable Unicode is kept; other spaces and format characters are escaped.
      {"Привет, мир ✓ 日本", "\"Привет, мир ✓ 日本\""},
      {"\u00a0", R"("\u00a0")"},
      {"\u200b", R"("\u200b")"},
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0001F600", "\"\U0001F600\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace pkg::strutil
