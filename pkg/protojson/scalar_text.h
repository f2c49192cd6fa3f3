// The texts the JSON form of a message gives its scalars and well-known
// types in, read: switches, Base64, durations, times, field masks and the
// words for the numbers JSON has none for.
//
//   int64_t seconds; int32_t nanos;
//   if (DurationOfText("1.5s", &seconds, &nanos) == DurationText::kRead) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/timestamp.pb.h>

#include "pkg/protojson/document.h"

namespace pkg::protojson {

// Whether a text is an integer in decimal digits with an optional sign, as
// the JSON form writes a 64-bit one in quotes ("-12", "+7", "007").
bool IsDecimalInteger(std::string_view text);

// A switch from its text in quotes, as the JSON form takes it: true, t, yes,
// y or 1, false, f, no, n or 0, in any letter case; none for another text.
std::optional<bool> BoolOfText(std::string_view text);

// The bytes of Base64 text in the standard or the URL-safe alphabet, with or
// without its padding; none for another text.
std::optional<std::string> BytesOfBase64(std::string_view text);

// The number "Infinity", "-Infinity" or "NaN" stands for; none for another
// text.
std::optional<double> NonFiniteOfWord(std::string_view text);
// The word the JSON form writes a YAML infinity or NaN as; none for a finite
// number's notation.
std::optional<const char*> NonFiniteWordOf(DocValue::Notation notation);

// The largest magnitude of a duration, in seconds: ten thousand years.
inline constexpr int64_t kMaxDurationSeconds = 315576000000;

enum class DurationText { kRead, kNone, kOutOfRange };
// A duration as its JSON form writes it, in seconds with up to nine digits of
// a fraction and an "s" ("1.5s", "-0.25s", "3s"), the seconds and nanos
// taking its sign; kOutOfRange beyond kMaxDurationSeconds.
DurationText DurationOfText(std::string_view text, int64_t* seconds, int32_t* nanos);

// The time an RFC 3339 text names, as a Timestamp field reads its text
// ("2024-01-02T03:04:05Z", "2024-01-02T06:04:05.5+03:00", "T" and "Z" also
// in lower case); false for a text of another form or an instant outside
// 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999999Z, whatever the
// year the text writes ("0000-12-31T23:59:59-00:01" is in it).
bool TimestampOfText(std::string_view text, google::protobuf::Timestamp* out);

// The paths of a field mask written as its JSON form writes one, comma-
// separated in lower camel case ("a,b.cD" for a, b.c_d): each letter of
// upper case after the first of a name is "_" and its lower case; empty
// paths are left out.
std::vector<std::string> FieldMaskPaths(std::string_view text);

}  // namespace pkg::protojson
