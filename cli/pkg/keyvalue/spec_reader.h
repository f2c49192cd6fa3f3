// Reading one key=value spec text into keys and values: commas separate
// properties, square brackets and braces keep commas inside one value
// ("ids=[a,b],name=x"), and a key without "=" stands alone as a switch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::keyvalue {

// Each key with its values in order of appearance; an absent value is a bare
// key. Keys are listed in the order they first appear.
using SpecValues = std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>>;

// Fails on unbalanced brackets and on double quotes the reader would not
// read as themselves (user errors naming the byte offset), and on bytes that
// are not UTF-8 (a pkg::genutil::InvalidUTF8Error, which shows no value).
fendral::errors::Result<SpecValues> ReadSpec(std::string_view text);

// The bracket pass: drops the brackets and turns every top-level comma into
// `","`, the whole text between double quotes. A double quote right before
// another, a comma or a line end fails: read on, it would lose a quote, end
// a property early or run it on into the next. Any other double quote stays
// a character of its value. A byte that is not UTF-8 fails as in ReadSpec.
fendral::errors::Result<std::string> QuoteListValuesForCSV(std::string_view text);

// Reads one record of comma-separated fields with lenient quotes.
std::vector<std::string> ReadLenientCSVRecord(std::string_view text);

// Trims white space at both ends.
std::string_view TrimSpace(std::string_view s);

}  // namespace cli::keyvalue
