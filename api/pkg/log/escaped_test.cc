#include "api/pkg/log/escaped.h"

#include <gtest/gtest.h>

#include <string>

namespace api::log {
namespace {

// Every byte that ends a run of printable ASCII is escaped wherever it
// stands in the text: first, inside or last of eight bytes read together, or
// in the tail after them; the printable bytes at the edges (" " and "~") are
// kept.
TEST(EscapedControlsTest, EachByteOutsidePrintableASCIIIsEscapedWhereverItStands) {
  const std::pair<std::string, std::string> bytes[] = {
      {"\n", "\\n"},     {"\r", "\\r"},     {"\t", "\\t"},     {std::string(1, '\0'), "\\x00"},
      {"\x1f", "\\x1f"}, {"\x7f", "\\x7f"}, {"\x80", "\\x80"}, {"\xff", "\\xff"},
      {"\xc2\x9b", "\\xc2\\x9b"},  // a C1 control
      {" ", " "},        {"~", "~"},        {"\xc3\xa4", "\xc3\xa4"},
  };
  for (const auto& [byte, shown] : bytes) {
    for (size_t at = 0; at <= 17; ++at) {
      const std::string text = std::string(at, 'a') + byte + std::string(17 - at, 'b');
      EXPECT_EQ(EscapedControls(text), std::string(at, 'a') + shown + std::string(17 - at, 'b')) << at;
    }
  }
  EXPECT_EQ(EscapedControls(""), "");
  EXPECT_EQ(EscapedControls("plain text of a line"), "plain text of a line");
}

}  // namespace
}  // namespace api::log
