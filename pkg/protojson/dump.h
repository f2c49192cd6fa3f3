// The text of a document of the JSON library whose strings may come from
// anywhere (a YAML file, a profile, a peer's reply). The library's writer
// throws on a string that is not valid UTF-8; Dump returns an error instead.
//
//   ORU_ASSIGN_OR_RETURN(std::string text, pkg::protojson::Dump(doc));
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fendral/errors/error.h"
#include "pkg/protojson/utf8.h"

namespace pkg::protojson {

namespace dump_internal {

// One step of a JSON pointer: "~" and "/" escaped, and each byte that is
// not valid UTF-8 written as \xNN so that the message stays text.
inline std::string PointerStep(std::string_view key) {
  std::string out;
  while (!key.empty()) {
    const size_t bad = InvalidUTF8At(key);
    for (char c : key.substr(0, bad)) {
      if (c == '~') {
        out += "~0";
      } else if (c == '/') {
        out += "~1";
      } else {
        out += c;
      }
    }
    if (bad == std::string_view::npos) break;
    out += fmt::format("\\x{:02X}", static_cast<unsigned char>(key[bad]));
    key.remove_prefix(bad + 1);
  }
  return out;
}

// The pointer of the first key or string value that is not valid UTF-8,
// depth first in document order; false when there is none.
template <class Json>
bool FindInvalidText(const Json& value, const std::string& at, std::string* found) {
  if (value.is_string()) {
    if (ValidUTF8(value.template get_ref<const std::string&>())) return false;
    *found = at;
    return true;
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string step = at + "/" + PointerStep(it.key());
      if (!ValidUTF8(it.key())) {
        *found = step;
        return true;
      }
      if (FindInvalidText(it.value(), step, found)) return true;
    }
  } else if (value.is_array()) {
    size_t i = 0;
    for (const auto& item : value) {
      if (FindInvalidText(item, at + "/" + std::to_string(i++), found)) return true;
    }
  }
  return false;
}

// Whether every key and string of the document is valid UTF-8: the plain
// walk, with no pointer built.
template <class Json>
bool AllText(const Json& value) {
  if (value.is_string()) return ValidText(value.template get_ref<const std::string&>());
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!ValidText(it.key()) || !AllText(it.value())) return false;
    }
  } else if (value.is_array()) {
    for (const auto& item : value) {
      if (!AllText(item)) return false;
    }
  }
  return true;
}

}  // namespace dump_internal

// value.dump(indent) when every key and string of the document is valid
// UTF-8; else the error "the text at /spec/name is not valid UTF-8" naming
// the first one by its JSON pointer ("the text is not valid UTF-8" for a
// document that is one string).
template <class Json>
fendral::errors::Result<std::string> Dump(const Json& value, int indent = -1) {
  std::string found;
  if (!dump_internal::AllText(value) && dump_internal::FindInvalidText(value, "", &found)) {
    return fendral::errors::Plain("the text" + (found.empty() ? "" : " at " + found) + " is not valid UTF-8");
  }
  return value.dump(indent);
}

}  // namespace pkg::protojson
