#include "api/pkg/log/escaped.h"

#include "pkg/protojson/utf8.h"

namespace api::log {

std::string EscapedControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int size = 1;
    if (b >= 0x20 && b < 0x7f) {
      // A run of printable ASCII, the most of any line, goes in whole.
      size_t end = i + 1;
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
             static_cast<unsigned char>(text[end]) < 0x7f) {
        ++end;
      }
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (b >= 0x80 && pkg::protojson::DecodeCodePoint(text, i, &size) >= 0xa0) {
      out.append(text.substr(i, size));
      i += size;
      continue;
    }
    for (const unsigned char c : text.substr(i, size)) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
      }
    }
    i += size;
  }
  return out;
}

}  // namespace api::log
