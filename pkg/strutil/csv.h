// One comma-separated record in the RFC 4180 manner, read strictly and
// written with quotes where needed, for the string-map flags
// ("a=1,\"b=x,y\"" reads as the fields a=1 and b=x,y).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::strutil {

// The one record of the text (empty lines before and after it are skipped).
// Quoted fields may hold commas, line ends and doubled quotes; a quote inside
// an unquoted field, a lone quote inside a quoted one, a quoted field left
// open and a line end outside quotes with more text after it (a second
// record, which would be dropped unread) fail with what was found and where
// ("a double quote inside an unquoted value at line 1, column 2").
fendral::errors::Result<std::vector<std::string>> ReadCSVRecord(std::string_view text);

// The fields as one record without the final line end; a field is quoted when
// it holds a comma, a double quote, a carriage return or a line feed, or
// begins with white space.
std::string WriteCSVRecord(const std::vector<std::string>& fields);

}  // namespace pkg::strutil
