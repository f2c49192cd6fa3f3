#include "pkg/logutil/character_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace pkg::logutil {
namespace {

// A reference reads as HTML reads it: the code point and where it ends, the
// longest name of the table, a legacy name without its ";"; what is none
// reads as none.
TEST(CharacterReference, ReadsAReferenceAsHTMLDoes) {
  const struct {
    std::string text;
    int32_t code_point;
    size_t end;  // where the reference ends; only with a code point
  } cases[] = {
      {"&#39;x", '\'', 5},
      {"&#00000039;", '\'', 11},
      {"&#x0027;", '\'', 8},
      {"&#X27;", '\'', 6},
      {"&#39x", '\'', 4},  // no ";": the digits end it
      {"&#x1F600;", 0x1F600, 9},
      {"&amp;", '&', 5},
      {"&AMP;", '&', 5},
      {"&ampx;", '&', 4},  // "ampx" is no name: the legacy "amp" before it is
      {"&auml", 0xE4, 5},
      {"&notin;", 0x2209, 7},  // the longest name, not the legacy "not"
      {"&notit;", 0xAC, 4},
      {"&CounterClockwiseContourIntegral;", 0x2233, 33},
      // none: a name in another case, one read only with its ";", a number
      // that is no character, no digits at all
      {"&Amp;", -1, 0},
      {"&euro", -1, 0},
      {"&#0;", -1, 0},
      {"&#xD800;", -1, 0},
      {"&#1114112;", -1, 0},
      {"&#99999999999999999999;", -1, 0},
      {"&#x;", -1, 0},
      {"&;", -1, 0},
      {"x", -1, 0},
  };
  for (const auto& c : cases) {
    size_t end = 0;
    EXPECT_EQ(ReadCharacterReference(c.text, 0, &end), c.code_point) << c.text;
    if (c.code_point >= 0) EXPECT_EQ(end, c.end) << c.text;
  }
}

// The head of a reference is the start of one to the code point, fewer
// bytes than that reference.
TEST(CharacterReference, TellsTheHeadOfAReference) {
  const struct {
    std::string head;
    int32_t code_point;
    bool heads;
  } cases[] = {
      {"&", '\'', true},      {"&#", '\'', true},     {"&#00", '\'', true}, {"&#03", '\'', true},
      {"&#39", '\'', true},   {"&#x00", '\'', true},  {"&#X2", '\'', true}, {"&a", '\'', true},
      {"&au", 0xE4, true},    {"&auml", 0xE4, true},  {"&#4", '\'', false}, {"&#x3", '\'', false},
      {"&#39;", '\'', false}, {"&#390", '\'', false}, {"&q", '\'', false},  {"x", '\'', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadsCharacterReference(c.head, c.code_point), c.heads) << c.head << " " << c.code_point;
  }
}

}  // namespace
}  // namespace pkg::logutil
