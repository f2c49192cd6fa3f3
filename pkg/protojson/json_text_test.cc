#include "pkg/protojson/json_text.h"

#include <gtest/gtest.h>

namespace pkg::protojson {
namespace {

std::string Nested(int levels, const std::string& inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The nesting bound counts objects and arrays alike, skips what strings
// hold (escaped quotes included), and is the same for the parser.
TEST(JSONTextTest, NestingIsBounded) {
  struct Case {
    std::string text;
    std::string error;  // empty: within the bound
  } cases[] = {
      {Nested(kMaxNesting), ""},
      {Nested(kMaxNesting + 1), "document nested deeper than 256 levels at byte 257"},
      {"{\"a\":" + Nested(kMaxNesting), "document nested deeper than 256 levels at byte 261"},
      {Nested(kMaxNesting - 1, "\"[[[[\\\"[[[[\""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto err = CutJsonText(c.text).refusal;
    EXPECT_EQ(err ? err->Text() : "", c.error);
    auto parsed = ParseJson(c.text);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error()->Text(), c.error);
  }
}

}  // namespace
}  // namespace pkg::protojson
