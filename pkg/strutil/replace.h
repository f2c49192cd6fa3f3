// Replacing every occurrence of a text, left to right, without rescanning
// what was put in; an empty `from` changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace pkg::strutil {

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

}  // namespace pkg::strutil
