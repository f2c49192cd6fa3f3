/*
 * Turns domain names and record data into text that can stand in a Terraform file: quoted strings,
 * comment lines and resource names. Utf8SequenceLength is the common base: the quoter and the
 * comment writer copy what it accepts and escape the rest byte by byte, and CodePoints decodes
 * only what it has accepted. A record's resource name passes through SanitizeName and then
 * IdentifierFrom, which calls Punycode if a byte is not ASCII. That order matters, since a dot
 * still present in IdentifierFrom would come out as '_' and not as '-'.
 */
#include "cli/pkg/public/dns/bindfile/text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/public/dns/bindfile/identifier_chars.h"

namespace cli::public_::dns::bindfile {

using fendral::errors::Result;

size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  // The lead byte alone does not rule out E0 80 AF, which spells 0x2F in three bytes, or ED A0 80,
  // which gives the surrogate D800; the decoded value does.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

namespace {

// Whether the byte goes out as it is, whatever follows it.
bool PassesAsIs(unsigned char c) {
  return c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && c != '$' && c != '%';
}

}  // namespace

std::string HCLQuote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendHCLQuote(out, s);
  return out;
}

void AppendHCLQuote(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    size_t run = i;
    while (run < s.size() && PassesAsIs(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.substr(i, run - i));
      i = run;
      continue;
    }
    unsigned char c = s[i];
    if (c >= 0x80) {
      size_t n = Utf8SequenceLength(s, i);
      if (n == 0) {
        // Two backslashes go out so that HCL reads back one: byte FF is written \\255 and read as
        // \255. Moving on by a single byte gives each bad byte its own escape.
        out += fmt::format("\\\\{:03d}", c);
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '$':
      case '%':
        out += static_cast<char>(c);
        // Only a following brace opens a template, so "100%" stays as it is. In "$${x}" the first
        // '$' is followed by another '$' and stays single, while the second is doubled, which
        // gives "$$${x}".
        if (i + 1 < s.size() && s[i + 1] == '{') out += static_cast<char>(c);
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

std::string CommentText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      out += fmt::format("\\{:03d}", static_cast<unsigned char>(s[i]));
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// On a bad sequence `ok` is false and the result holds just the characters before it, so callers
// must test `ok` first.
std::vector<uint32_t> CodePoints(std::string_view s, bool& ok) {
  std::vector<uint32_t> out;
  ok = true;
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      ok = false;
      return out;
    }
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;

// The bias for the next delta, from the size of the last one. The first delta is divided by 700:
// for "ü", 124 / 700 is 0 and the new bias is 0.
uint32_t Adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char Digit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

}  // namespace

bool IsIdentifier(std::string_view s) {
  bool ok;
  std::vector<uint32_t> chars = CodePoints(s, ok);
  if (!ok || chars.empty() || !IsIdentifierStart(chars[0])) return false;
  return std::all_of(chars.begin() + 1, chars.end(), IsIdentifierPart);
}

Result<std::string> Punycode(std::string_view utf8) {
  bool ok;
  std::vector<uint32_t> input = CodePoints(utf8, ok);
  if (!ok) return fendral::errors::Plain("the name is not valid UTF-8");
  std::string out;
  for (uint32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  if (basic > 0) out += '-';
  uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    uint32_t m = UINT32_MAX;
    for (uint32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // The product is taken in 64 bits, so a jump that would not fit in `delta` is found before the
    // 32-bit sum below can wrap.
    if (uint64_t{m - n} * (handled + 1) > UINT32_MAX - delta) {
      return fendral::errors::Plain("the name is too long to write in punycode");
    }
    delta += (m - n) * (handled + 1);
    n = m;
    for (uint32_t c : input) {
      if (c < n && ++delta == 0) return fendral::errors::Plain("the name is too long to write in punycode");
      if (c != n) continue;
      // Writes delta in digits whose threshold t follows the bias. For "ü" delta is 0xFC - 0x80 =
      // 124: 1 + 123 % 35 = 19 is 't' and leaves 3, 1 + 2 % 35 = 3 is 'd' and leaves 0, and 'a'
      // ends the number.
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += Digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += Digit(q);
      bias = Adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::string SanitizeName(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::string out;
  for (char c : name) {
    // Different names can meet here, such as "a.b" and "a-b", so the result is no unique key;
    // ResourceIDs numbers the repeats.
    if (c == '.') {
      out += '-';
    } else if (c == '*') {
      out += "wildcard";
    } else {
      out += c;
    }
  }
  return out;
}

Result<std::string> IdentifierFrom(std::string_view sanitized) {
  std::string ascii(sanitized);
  for (char c : sanitized) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ORU_ASSIGN_OR_RETURN(std::string code, Punycode(sanitized));
      ascii = "xn--" + code;
      break;
    }
  }
  // Punycode copies ASCII characters unchanged, so its result needs this pass too.
  for (char& c : ascii) {
    if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '_') c = '_';
  }
  // The root "." arrives here empty and becomes "_"; the test for empty has to come before
  // ascii[0] is read.
  if (ascii.empty() || !(IsLetter(ascii[0]) || ascii[0] == '_')) ascii = "_" + ascii;
  return ascii;
}

Result<std::string> SanitizeRecordName(std::string_view name) {
  std::string sanitized = SanitizeName(name);
  auto id = IdentifierFrom(sanitized);
  if (!id.ok()) {
    return fendral::errors::Plain(
        fmt::format("cannot create resource name from record {}: {}", sanitized, fendral::errors::TextOf(id.error())));
  }
  return std::move(id).value();
}

}  // namespace cli::public_::dns::bindfile
