/*
 * Classifies code points with utf8proc's Unicode data and writes strings as double-quoted literals
 * or shell words. Quote decodes its input one sequence at a time, keeps what IsPrint accepts and
 * escapes the rest, falling back to single bytes where decoding fails. ShellQuote works on bytes
 * alone and uses none of the Unicode tables.
 */
#include "pkg/strutil/quote.h"

#include <algorithm>

#include <utf8proc.h>

namespace pkg::strutil {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Decodes one UTF-8 sequence at s[i]; gives the code point and its length, or
// length 0 for an invalid sequence (overlong forms and surrogates included).
char32_t Decode(std::string_view s, size_t i, size_t& len) {
  auto b = static_cast<unsigned char>(s[i]);
  len = 0;
  size_t n;
  char32_t r;
  // Lead bytes C0 and C1 could only start overlong forms and those above F4 only values past
  // U+10FFFF, so they fail here, as do lone continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    r = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    r = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    r = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    r = (r << 6) | (c & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 AF has the right shape but decodes to 0x2F,
  // below the three-byte minimum of 0x800.
  if ((n == 3 && r < 0x800) || (n == 4 && (r < 0x10000 || r > 0x10FFFF)) || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  len = n;
  return r;
}

void AppendUtf8(std::string& out, char32_t r) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Writes the highest digit first: 0x1b with two digits gives 1, then b. Bits above the asked width
// are dropped.
void AppendHex(std::string& out, uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

}  // namespace

bool IsWhiteSpace(char32_t r) {
  // Unicode files these under control characters, not separators, so the category switch would
  // miss them.
  if ((r >= 0x09 && r <= 0x0D) || r == 0x85) return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool IsInvisibleFormat(char32_t r) {
  const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(r));
  // Both halves are needed: variation selectors are ignorable but are marks, not format controls.
  return property->category == UTF8PROC_CATEGORY_CF && property->ignorable;
}

bool IsPrint(char32_t r) {
  // The space is a separator, a category the switch refuses along with the other spaces, so it
  // must be let through first.
  if (r == U' ') return true;
  if (r < 0x20 || r == 0x7F) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t r = b;
    size_t width = 1;
    if (b >= 0x80) {
      r = Decode(s, i, width);
      // Only the one byte is escaped and decoding resumes at the next, so ED A0 80 becomes three
      // \x escapes.
      if (width == 0) {
        out += "\\x";
        AppendHex(out, b, 2);
        ++i;
        continue;
      }
    }
    i += width;
    // Both characters are printable, so this must come before the IsPrint test.
    if (r == U'"' || r == U'\\') {
      out += '\\';
      out += static_cast<char>(r);
      continue;
    }
    if (IsPrint(r)) {
      AppendUtf8(out, r);
      continue;
    }
    switch (r) {
      case U'\a': out += "\\a"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\v': out += "\\v"; break;
      default:
        if (r < U' ' || r == 0x7F) {
          out += "\\x";
          AppendHex(out, r, 2);
        } else if (r < 0x10000) {
          out += "\\u";
          AppendHex(out, r, 4);
        } else {
          out += "\\U";
          AppendHex(out, r, 8);
        }
    }
  }
  out += '"';
  return out;
}

std::string ShellQuote(std::string_view s) {
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
  };
  // all_of holds for an empty string, so without the first test an empty argument would vanish
  // from the command line instead of becoming ''.
  if (!s.empty() && std::all_of(s.begin(), s.end(), plain)) return std::string(s);
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace pkg::strutil
