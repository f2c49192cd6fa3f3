/*
 * Edits its own copy of the text in place, match by match.
 */
#include "pkg/strutil/replace.h"

namespace pkg::strutil {

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  // Resuming past `to` lets "a" become "aa" without looping.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace pkg::strutil
