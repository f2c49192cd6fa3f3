/*
 * Three bytes are packed into a 24-bit number and cut into four 6-bit characters, and decoding
 * reverses this one quantum at a time. The decoder works on positions in the original text and
 * steps over skipped characters as it goes, rather than stripping them first, so its errors can
 * point at the caller's own bytes. Decoding is strict: padding may stand only in the last quantum.
 */
#include "pkg/strutil/base64.h"

#include <cstdint>

#include <fmt/format.h>

#include "pkg/strutil/quoting_error.h"

namespace pkg::strutil {

std::string Base64(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    // For "a", v is 0x610000: the top two groups are 24 and 16, giving "YQ", and the two missing
    // bytes become "==".
    uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    if (i + 1 < data.size()) v |= uint32_t(uint8_t(data[i + 1])) << 8;
    if (i + 2 < data.size()) v |= uint8_t(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

fendral::errors::Result<std::string> DecodeBase64(std::string_view text, std::string_view skipped) {
  auto index = Base64Value;
  auto illegal = [](size_t at) { return QuotingErrorf("invalid Base64 at byte {}", at); };
  // The first character at or after `at` that is not skipped; the end of the text where none is.
  auto next = [&](size_t at) {
    while (at < text.size() && skipped.find(text[at]) != std::string_view::npos) ++at;
    return at;
  };
  // An upper bound: a whole quantum takes at least four characters and yields at most three bytes.
  // Skipped characters and padding leave it too large, hence the final resize.
  std::string out(text.size() / 4 * 3, '\0');
  size_t size = 0;
  // Quantum by quantum, each character read where it stands in the text.
  for (size_t at = next(0); at < text.size();) {
    const size_t start = at;
    uint32_t n = 0;
    size_t pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (at == text.size()) return illegal(start);  // an incomplete quantum: where it starts
      const size_t here = at;
      const char c = text[here];
      // Moving past skipped characters at once means that reaching the end of the text here leaves
      // nothing but skipped ones behind.
      at = next(here + 1);
      if (c == '=' && k >= 2) {
        if (k == 2) {
          if (at == text.size() || text[at] != '=') return illegal(here);
          at = next(at + 1);
        }
        pad = 4 - k;
        // Padding closes the text, so anything left that is not skipped is an error at its own
        // position.
        if (at != text.size()) return illegal(at);
        break;
      }
      const int v = index(c);
      if (v < 0) return illegal(here);
      n |= uint32_t(v) << (18 - 6 * k);
    }
    out[size++] = static_cast<char>(n >> 16);
    if (pad < 2) out[size++] = static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out[size++] = static_cast<char>(n & 0xFF);
  }
  out.resize(size);
  return out;
}

}  // namespace pkg::strutil
