// RFC 3339 time stamps as the cache files and the sign-in callback carry
// them: "2024-05-01T10:00:00Z", "2024-05-01T12:00:00.5+02:00".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pkg/clock/clock.h"

namespace api::cliutil::fedcreds {

// The time the text names as pkg::protojson::TimestampOfText reads it;
// nullopt for a text it refuses. A time beyond the clock's range
// ("9999-12-31T00:00:00Z", "1600-01-01T00:00:00Z") is kept at its nearest
// end, as pkg::clock::FromUnix keeps it.
std::optional<pkg::clock::Time> ParseRFC3339(std::string_view text);

// The time in UTC with whole seconds and "Z".
std::string FormatRFC3339UTC(pkg::clock::Time t);

}  // namespace api::cliutil::fedcreds
