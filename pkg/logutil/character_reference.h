// Character references as HTML reads them ("&#39;", "&#0039;", "&#x0027;",
// "&amp;", "&AMP;", "&auml;", "&auml"): the code point a reference stands
// for, and whether the end of a cut text may be the head of one.
//
//   size_t end = 0;
//   if (ReadCharacterReference(text, at, &end) == '\'') ...  // text[at] == '&'
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pkg::logutil {

// The code point of the reference that begins at byte `at` (its "&"): "&#"
// and decimal digits, or "&#x" or "&#X" and hex digits of either case, any
// number of them leading zeros, then a ";" or none; or "&" and the longest
// name of HTML's table that the text holds there, with its ";", or without
// one for a name the table reads so. `*end` is then where the reference
// ends. -1 where none begins at `at`, or where its number is no character
// (0, a surrogate, past U+10FFFF).
int32_t ReadCharacterReference(std::string_view text, size_t at, size_t* end);

// Whether `head`, which begins with "&", is the head of a reference to
// `code_point`: fewer bytes than one of its references has ("&", "&#0",
// "&#x2", "&au"; "&#39" before its ";").
bool HeadsCharacterReference(std::string_view head, int32_t code_point);

}  // namespace pkg::logutil
