// Standard Base64 (RFC 4648, with padding), as JSON and YAML write bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pkg::strutil {

std::string Base64(std::string_view data);

// The bytes of a text as Base64 writes it: whole groups of four characters
// of its alphabet, "=" only as the padding of the last group. Nothing for
// any other text.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace pkg::strutil
