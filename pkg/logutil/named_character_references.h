// HTML's own table of named character references, as every reader of HTML
// reads them ("amp", "auml", "euro", "AMP"), for the reader of references
// (character_reference.h). The table holds the names that stand for one code
// point.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pkg::logutil {

struct NamedReference {
  std::string_view name;  // without its ";"
  int32_t code_point;
  bool legacy;  // read without the ";" too ("&amp", "&auml")
};

// Sorted by name, byte by byte; each name once.
std::span<const NamedReference> NamedReferences();

}  // namespace pkg::logutil
