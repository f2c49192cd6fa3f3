#include "pkg/strutil/base64.h"

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "pkg/strutil/quoting_error.h"

namespace pkg::strutil {

std::string Base64(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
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

fendral::errors::Result<std::string> DecodeBase64(std::string_view text, std::string_view skipped) {
  auto index = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  auto illegal = [](size_t at) { return QuotingErrorf("invalid Base64 at byte {}", at); };
  std::string s;
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); ++i) {
    if (skipped.find(text[i]) != std::string_view::npos) continue;
    s += text[i];
    at.push_back(i);
  }
  std::string out;
  for (size_t i = 0; i < s.size(); i += 4) {
    int v[4];
    size_t pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (i + k >= s.size()) return illegal(at[i]);  // an incomplete quantum: where it starts
      char c = s[i + k];
      if (c == '=' && k >= 2) {
        if (k == 2 && (i + 3 >= s.size() || s[i + 3] != '=')) return illegal(at[i + k]);
        pad = 4 - k;
        if (i + 4 != s.size()) return illegal(at[i + 4 < at.size() ? i + 4 : i + k]);
        break;
      }
      v[k] = index(c);
      if (v[k] < 0) return illegal(at[i + k]);
    }
    uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12);
    if (pad < 2) n |= uint32_t(v[2]) << 6;
    if (pad < 1) n |= uint32_t(v[3]);
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace pkg::strutil
