/*
 * Decodes UTF-8 one code point at a time and writes each as 16-bit or 32-bit units, with one
 * lambda setting the byte order for the mark and the text alike.
 */
#include "tests/support/text_encodings.h"

#include <cstdint>

#include "pkg/protojson/utf8.h"

namespace oru::testing {

std::string Encoded(std::string_view utf8, TextEncoding encoding) {
  const bool utf16 = encoding == TextEncoding::kUTF16LE || encoding == TextEncoding::kUTF16BE;
  const bool little_endian = encoding == TextEncoding::kUTF16LE || encoding == TextEncoding::kUTF32LE;
  const int width = utf16 ? 2 : 4;
  std::string out;
  const auto unit = [&](uint32_t u) {
    for (int k = 0; k < width; ++k) {
      const int shift = 8 * (little_endian ? k : width - 1 - k);
      out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  };
  // Comes out as FF FE in UTF-16LE and 00 00 FE FF in UTF-32BE.
  unit(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    int size = 1;
    const auto cp = static_cast<uint32_t>(pkg::protojson::DecodeCodePoint(utf8, i, &size));
    i += size;
    if (utf16 && cp >= 0x10000) {
      // A surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

}  // namespace oru::testing
