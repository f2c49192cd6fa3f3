/*
 * Each function changes a copy byte by byte through plain range tests, so the length stays the
 * same and the locale plays no part.
 */
#include "pkg/strutil/case.h"

namespace pkg::strutil {

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace pkg::strutil
