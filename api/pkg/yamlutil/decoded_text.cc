#include "api/pkg/yamlutil/decoded_text.h"

#include <cstdint>

#include "pkg/protojson/utf8.h"

namespace api::yamlutil {

namespace {

enum class Encoding { kUTF8, kUTF16LE, kUTF16BE, kUTF32LE, kUTF32BE };

// The encoding that the byte order mark at the start of the text names. A
// UTF-32 little-endian mark starts as a UTF-16 one does, which a NUL would
// then follow: a text of UTF-16 cannot start so.
Encoding EncodingOf(std::string_view text) {
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return Encoding::kUTF32LE;
  if (text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return Encoding::kUTF32BE;
  if (text.starts_with("\xFF\xFE")) return Encoding::kUTF16LE;
  if (text.starts_with("\xFE\xFF")) return Encoding::kUTF16BE;
  return Encoding::kUTF8;
}

// The code unit of `width` bytes at text[i].
uint32_t Unit(std::string_view text, size_t i, int width, bool little_endian) {
  uint32_t unit = 0;
  for (int k = 0; k < width; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + (little_endian ? width - 1 - k : k)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

constexpr bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Whether YAML allows the code point in a text: the tab, the line breaks and
// the printable characters (U+0085 among them), never a noncharacter U+FFFE
// or U+FFFF.
constexpr bool Printable(int32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
         (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

DecodedText::DecodedText(std::string_view text) : text_(text) {
  const Encoding encoding = EncodingOf(text);
  if (encoding == Encoding::kUTF8) return;
  transcoded_ = true;
  const bool utf16 = encoding == Encoding::kUTF16LE || encoding == Encoding::kUTF16BE;
  const bool little_endian = encoding == Encoding::kUTF16LE || encoding == Encoding::kUTF32LE;
  const int width = utf16 ? 2 : 4;
  const std::string kind = utf16 ? "UTF-16" : "UTF-32";
  owned_.reserve(text.size());
  // The byte order mark names the encoding; it is no character of the text.
  size_t i = width;
  for (; i + width <= text.size(); i += width) {
    uint32_t cp = Unit(text, i, width, little_endian);
    if (utf16 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 * width <= text.size()) {
      const uint32_t low = Unit(text, i + width, width, little_endian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += width;
      }
    }
    if (IsSurrogate(cp) || cp > 0x10FFFF) {
      stopped_ =
          Refusal{owned_.size(), utf16 ? "a UTF-16 surrogate without its pair" : "a UTF-32 code that is no character"};
      return;
    }
    pkg::protojson::AppendCodePoint(&owned_, static_cast<int32_t>(cp));
  }
  if (i < text.size()) stopped_ = Refusal{owned_.size(), "the text ends inside a " + kind + " character"};
}

std::optional<DecodedText::Refusal> DecodedText::Refused() const {
  const std::string_view s = utf8();
  for (size_t i = bom(); i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t') {
      ++i;
      continue;
    }
    int size = 1;
    const int32_t cp = c < 0x80 ? c : pkg::protojson::DecodeCodePoint(s, i, &size);
    if (cp < 0) return Refusal{i, "bytes that are not UTF-8", true};
    if (!Printable(cp)) {
      // A UTF-8 text names the byte, another the character its units make.
      const char* unit = transcoded_ ? "character" : "byte";
      if (cp == 0) return Refusal{i, std::string("a NUL ") + unit + ", which a YAML text cannot hold"};
      if (cp == 0x04) {
        return Refusal{i, std::string("the control ") + unit + " 0x04, which a YAML text cannot hold"};
      }
      return Refusal{i, cp < 0xA0 ? "a control character, which a YAML text cannot hold"
                                  : "a character that a YAML text cannot hold"};
    }
    i += size;
  }
  return stopped_;
}

std::string InUTF8(std::string text) {
  std::string utf8;
  {
    const DecodedText decoded(text);
    if (decoded.utf8().data() == text.data()) return text;
    utf8 = decoded.utf8();
  }
  return utf8;
}

}  // namespace api::yamlutil
