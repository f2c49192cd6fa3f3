// Standard Base64 (RFC 4648, with padding), as JSON and YAML write bytes.
//
//   ORU_ASSIGN_OR_RETURN(std::string bytes, DecodeBase64(text));
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::strutil {

std::string Base64(std::string_view data);

// The six bits of a Standard Base64 character; -1 for padding or any other.
int Base64Value(char c);

// The bytes of Standard Base64 text, each character of `skipped` left out
// wherever it stands (by default line ends, so that a value wrapped over
// lines still reads); "invalid Base64 at byte N" (counted from 0 in `text`)
// at the first character that does not belong, or where an incomplete
// quantum starts.
fendral::errors::Result<std::string> DecodeBase64(std::string_view text, std::string_view skipped = "\r\n");

}  // namespace pkg::strutil
