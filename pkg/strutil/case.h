// The ASCII case of a text: only the letters A to Z and a to z change, every
// other byte (those of UTF-8 sequences too) is kept.
//
//   if (pkg::strutil::ToLower(answer) == "yes") ...
#pragma once

#include <string>
#include <string_view>

namespace pkg::strutil {

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

}  // namespace pkg::strutil
