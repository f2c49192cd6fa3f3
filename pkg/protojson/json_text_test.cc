#include "pkg/protojson/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "pkg/protojson/number_text.h"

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

// Whole numbers are read and written without the library's general path;
// what they read and write is still the library's, at both sides of where
// that path ends (15 digits read, 2^53 written) and for -0.
TEST(JSONTextTest, WholeNumbersReadAndWriteAsTheLibrarys) {
  for (const char* text : {"0", "-0", "1", "-7", "007", "123456789012345", "-999999999999999", "1234567890123456",
                           "9007199254740993", "1.5", "1e3", "+4"}) {
    SCOPED_TRACE(text);
    const double read = DoubleOfNumber(text, DocValue::Notation::kDecimal);
    const double library = std::strtod(text, nullptr);
    EXPECT_EQ(read, library);
    EXPECT_EQ(std::signbit(read), std::signbit(library));
  }
  for (double v : {0.0, -0.0, 1.0, -42.0, 1e15, 9007199254740991.0, 9007199254740992.0, -9007199254740992.0, 1e20,
                   0.5, 123.25}) {
    SCOPED_TRACE(v);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    EXPECT_EQ(FormatJSONFloat(v, 64), std::string(buf, r.ptr));
  }
}

}  // namespace
}  // namespace pkg::protojson
