// Masking of secret values before they reach a log: fixed replacement texts,
// a checksum form that lets two log lines be compared without showing the
// secret, and forms for IAM credentials and JWTs that keep their public head.
//
//   msg.set_token(pkg::logutil::HideIAMToken(msg.token()));
//   // "t1.abc.def" -> "t1.abc.**** (1A2B3C4D)"
#pragma once

#include <string>
#include <string_view>

namespace pkg::logutil {

// The text that stands in for a hidden value.
inline constexpr std::string_view kHiddenText = "*** hidden ***";

// Every operation returns the masked value; an empty input stays empty.

// kHiddenText for a non-empty value.
std::string HideString(std::string_view value);
// The bytes of kHiddenText for a non-empty value.
std::string HideBytes(std::string_view value);

// The CRC-32C of the value as eight upper-case hex digits.
std::string CRC32Bytes(std::string_view value);
std::string CRC32String(std::string_view value);

// kHiddenText for values under 32 bytes; longer ones become
// "*** Hidden. (CRC-32c: XXXXXXXX) ***" with the checksum of the whole value.
std::string HideCRC32String(std::string_view value);
// Whether HideCRC32String(value) differs from the value. The checksum form
// has a length of its own, so a long value of any other length is told
// without reading it.
bool HideCRC32StringChanges(std::string_view value);

// An IAM credential "<kind>.<id>.<secret>" keeps its kind and id and gets the
// checksum of the whole value: "<kind>.<id>.**** (XXXXXXXX)". Empty pieces
// between dots are ignored; any other shape gives kHiddenText.
std::string HideIAMCredential(std::string_view kind_prefix, std::string_view value);

// The IAM credential kinds.
inline constexpr std::string_view kIAMTokenPrefix = "t1";
inline constexpr std::string_view kIAMCookiePrefix = "c1";
inline constexpr std::string_view kRefreshTokenPrefix = "rt1";
inline constexpr std::string_view kSessionTokenPrefix = "s1";

std::string HideIAMToken(std::string_view value);
std::string HideIAMCookie(std::string_view value);
std::string HideRefreshToken(std::string_view value);
std::string HideSessionToken(std::string_view value);

// A JWT "<header>.<payload>.<signature>" keeps header and payload and gets
// the checksum of the whole value; anything but exactly three pieces (empty
// ones counted) gives kHiddenText.
std::string HideJWTCredential(std::string_view value);

// Whether call metadata with this name may be logged as it is: true for
// ":authority" and for every name containing neither "auth" nor "token"
// (case-sensitive).
bool HeaderIsNotSensitive(std::string_view name);

}  // namespace pkg::logutil
