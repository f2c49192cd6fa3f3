// Strict UTF-8 decoding (no surrogates, no overlong forms, nothing
// above U+10FFFF), shared by the JSON and YAML writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pkg::protojson {

// A byte order mark at the start of a text and the encoding it names. A
// UTF-32 little-endian mark starts as a UTF-16 one does, which a NUL would
// then follow: a text of UTF-16 cannot start so.
struct ByteOrderMark {
  std::string_view bytes;
  int width;                  // the bytes of one code unit: 1, 2 or 4
  bool little_endian;         // for UTF-16 and UTF-32
  std::string_view encoding;  // "UTF-8", "UTF-16 little-endian", …
};
inline std::optional<ByteOrderMark> ByteOrderMarkOf(std::string_view text) {
  static constexpr ByteOrderMark kMarks[] = {
      {std::string_view("\xFF\xFE\0\0", 4), 4, true, "UTF-32 little-endian"},
      {std::string_view("\0\0\xFE\xFF", 4), 4, false, "UTF-32 big-endian"},
      {"\xFF\xFE", 2, true, "UTF-16 little-endian"},
      {"\xFE\xFF", 2, false, "UTF-16 big-endian"},
      {"\xEF\xBB\xBF", 1, false, "UTF-8"},
  };
  for (const ByteOrderMark& mark : kMarks) {
    if (text.starts_with(mark.bytes)) return mark;
  }
  return std::nullopt;
}

// The bytes a UTF-8 byte order mark takes at the start of `text`: 3 or 0.
inline size_t UTF8MarkSize(std::string_view text) {
  const auto mark = ByteOrderMarkOf(text);
  return mark && mark->width == 1 ? mark->bytes.size() : 0;
}

// Decodes the code point at s[i]; sets *size to its length in bytes. Returns
// -1 with *size 1 for an invalid or truncated sequence.
inline int32_t DecodeCodePoint(std::string_view s, size_t i, int* size) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  *size = 1;
  if (c < 0x80) return c;
  int n;
  int32_t cp;
  int32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (i + n > s.size()) return -1;
  for (int k = 1; k < n; ++k) {
    unsigned char cc = b(i + k);
    if ((cc & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  *size = n;
  return cp;
}

// The offset of the first byte of s that does not start a valid sequence;
// npos when s is valid UTF-8 throughout.
inline size_t InvalidUTF8At(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    int n;
    if (DecodeCodePoint(s, i, &n) < 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

inline bool ValidUTF8(std::string_view s) { return InvalidUTF8At(s) == std::string_view::npos; }

// Where byte `offset` of s stands, both counted from 1: its line (a line ends
// at "\n") and its column in characters, each byte that starts no valid
// sequence counting as one.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};
inline TextPlace PlaceOf(std::string_view s, size_t offset) {
  TextPlace place;
  for (size_t i = 0; i < offset && i < s.size();) {
    int n;
    DecodeCodePoint(s, i, &n);
    if (s[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
    i += n;
  }
  return place;
}

// Whether the code point is one of the invisible characters that steer the
// direction of the text around them or hide a break in it: the embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069), the
// direction marks (U+061C, U+200E, U+200F), the zero-width space, the word
// joiner and the zero-width no-break space (U+200B, U+2060, U+FEFF). Shown
// as they are, they reorder or hide what a reader sees; the joiners that
// scripts and emoji need (U+200C, U+200D) are not among them.
constexpr bool IsBidiOrZeroWidth(int32_t cp) {
  if (cp < 0x200B) return cp == 0x061C;
  if (cp <= 0x2069) {
    return cp == 0x200B || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || cp == 0x2060 ||
           cp >= 0x2066;
  }
  return cp == 0xFEFF;
}

// Whether the text is valid UTF-8, its ASCII run checked first eight bytes
// at a time.
inline bool ValidText(std::string_view s) {
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, sizeof w);
    if ((w & kHighs) != 0) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i == s.size() || ValidUTF8(s.substr(i));
}

inline void AppendCodePoint(std::string* out, int32_t cp) {
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace pkg::protojson
