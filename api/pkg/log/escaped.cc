#include "api/pkg/log/escaped.h"

#include <cstdint>
#include <cstring>

#include "pkg/protojson/utf8.h"

namespace api::log {

namespace {

// How many bytes the text begins with that are printable ASCII (0x20 to
// 0x7e), read eight at a time: a line of the tool's own is mostly such bytes,
// and every line of the run passes here.
size_t PrintablePrefix(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    const uint64_t del = v ^ (0x7f * kOnes);
    // A byte of 0x80 or more, one under 0x20, or a DEL stops the run.
    if ((v & kHighs) != 0 || ((v - 0x20 * kOnes) & ~v & kHighs) != 0 || ((del - kOnes) & ~del & kHighs) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) < 0x7f) {
    ++i;
  }
  return i;
}

}  // namespace

std::string EscapedControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (PrintablePrefix(text) == text.size()) return std::string(text);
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
