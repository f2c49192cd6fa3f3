#include "api/pkg/yamlutil/decoded_text.h"

#include <cstdint>

#include "pkg/protojson/utf8.h"

namespace api::yamlutil {

namespace {

constexpr bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Whether YAML allows the code point in a text: the tab, the line breaks and
// the printable characters (U+0085 among them), never a noncharacter U+FFFE
// or U+FFFF.
constexpr bool Printable(int32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
         (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

// A UTF-32 little-endian mark starts as a UTF-16 one does, which a NUL would
// then follow: a text of UTF-16 cannot start so.
std::optional<WideText> WideText::Of(std::string_view text) {
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return WideText(text, 4, true);
  if (text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return WideText(text, 4, false);
  if (text.starts_with("\xFF\xFE")) return WideText(text, 2, true);
  if (text.starts_with("\xFE\xFF")) return WideText(text, 2, false);
  return std::nullopt;
}

uint32_t WideText::Unit(size_t at) const {
  uint32_t unit = 0;
  for (int k = 0; k < width_; ++k) {
    const auto byte = static_cast<unsigned char>(text_[at + (little_endian_ ? width_ - 1 - k : k)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

std::optional<WideText::Character> WideText::At(size_t at) const {
  if (at + width_ > text_.size()) return std::nullopt;
  const size_t w = width_;
  uint32_t cp = Unit(at);
  size_t size = w;
  if (w == 2 && cp >= 0xD800 && cp <= 0xDBFF && at + 2 * w <= text_.size()) {
    const uint32_t low = Unit(at + w);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      size += w;
    }
  }
  if (IsSurrogate(cp) || cp > 0x10FFFF) return std::nullopt;
  return Character{static_cast<int32_t>(cp), size};
}

std::string WideText::Stopped(size_t at) const {
  const bool utf16 = width_ == 2;
  const std::string kind = utf16 ? "UTF-16" : "UTF-32";
  if (at + width_ > text_.size()) return "the text ends inside a " + kind + " character";
  return utf16 ? "a UTF-16 surrogate without its pair" : "a UTF-32 code that is no character";
}

DecodedText::DecodedText(std::string_view text) : text_(text) {
  const std::optional<WideText> wide = WideText::Of(text);
  if (!wide) return;
  transcoded_ = true;
  owned_.reserve(text.size());
  // The byte order mark names the encoding; it is no character of the text.
  size_t i = wide->start();
  while (const std::optional<WideText::Character> c = wide->At(i)) {
    pkg::protojson::AppendCodePoint(&owned_, c->code_point);
    i += c->size;
  }
  if (i < text.size()) stopped_ = Refusal{owned_.size(), wide->Stopped(i)};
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
