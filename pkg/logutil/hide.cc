/*
 * Turns secret values into log-ready text using pure functions that share no state. The credential
 * forms split the value at its dots and, when the shape fits, keep the first two pieces and append
 * a checksum of the whole value. Other non-empty values fall back to the fixed text, so a
 * malformed credential shows none of its pieces.
 */
#include "pkg/logutil/hide.h"

#include <vector>

#include <fmt/format.h>

#include "pkg/crypto/crc32c.h"

namespace pkg::logutil {
namespace {

// Values of this many bytes and more get the checksum form, eight hex
// digits in the frame below.
constexpr size_t kChecksumFormFrom = 32;
constexpr std::string_view kChecksumForm = "*** Hidden. (CRC-32c: {}) ***";
// The "{}" (2 bytes) gives way to 8 digits: 29 - 2 + 8 = 35.
constexpr size_t kChecksumFormSize = kChecksumForm.size() - 2 + 8;

// The pieces are views into `value`, valid only while its bytes live. "a..b" gives "a", "", "b"
// with keep_empty, else "a", "b".
std::vector<std::string_view> SplitDots(std::string_view value, bool keep_empty) {
  std::vector<std::string_view> pieces;
  while (true) {
    size_t dot = value.find('.');
    std::string_view piece = value.substr(0, dot);
    if (keep_empty || !piece.empty()) pieces.push_back(piece);
    if (dot == std::string_view::npos) return pieces;
    value.remove_prefix(dot + 1);
  }
}

std::string KeepHead(std::string_view first, std::string_view second, std::string_view whole) {
  return fmt::format("{}.{}.**** ({})", first, second, CRC32String(whole));
}

}  // namespace

std::string HideString(std::string_view value) {
  return value.empty() ? std::string() : std::string(kHiddenText);
}

std::string HideBytes(std::string_view value) { return HideString(value); }

// Zero padding keeps the width at eight, which kChecksumFormSize counts on.
std::string CRC32Bytes(std::string_view value) { return fmt::format("{:08X}", crypto::Crc32c(value)); }

std::string CRC32String(std::string_view value) { return CRC32Bytes(value); }

std::string HideCRC32String(std::string_view value) {
  if (value.empty()) return {};
  if (value.size() < kChecksumFormFrom) return std::string(kHiddenText);
  return fmt::format(kChecksumForm, CRC32String(value));
}

bool HideCRC32StringChanges(std::string_view value) {
  if (value.size() >= kChecksumFormFrom && value.size() != kChecksumFormSize) return true;
  // Values under 32 bytes or of exactly 35 are masked and compared; an empty one and kHiddenText
  // itself come out unchanged.
  return HideCRC32String(value) != value;
}

std::string HideIAMCredential(std::string_view kind_prefix, std::string_view value) {
  if (value.empty()) return {};
  auto pieces = SplitDots(value, /*keep_empty=*/false);
  // "t1..id.secret" passes too, but its checksum covers both dots.
  if (pieces.size() == 3 && pieces[0] == kind_prefix) return KeepHead(pieces[0], pieces[1], value);
  return std::string(kHiddenText);
}

std::string HideIAMToken(std::string_view value) { return HideIAMCredential(kIAMTokenPrefix, value); }
std::string HideIAMCookie(std::string_view value) { return HideIAMCredential(kIAMCookiePrefix, value); }
std::string HideRefreshToken(std::string_view value) { return HideIAMCredential(kRefreshTokenPrefix, value); }
std::string HideSessionToken(std::string_view value) { return HideIAMCredential(kSessionTokenPrefix, value); }

std::string HideJWTCredential(std::string_view value) {
  if (value.empty()) return {};
  auto pieces = SplitDots(value, /*keep_empty=*/true);
  if (pieces.size() == 3) return KeepHead(pieces[0], pieces[1], value);
  return std::string(kHiddenText);
}

bool HeaderIsNotSensitive(std::string_view name) {
  // Must come first, since ":authority" itself contains "auth".
  if (name == ":authority") return true;
  return name.find("auth") == std::string_view::npos && name.find("token") == std::string_view::npos;
}

}  // namespace pkg::logutil
