// Text helpers of the zone-file conversion: UTF-8 checks, the HCL string
// quoter, punycode and the resource names derived from domain names.
//
//   out += HCLQuote(record.data);   // "\"v=spf1 -all\"" for "v=spf1 -all" in quotes
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace cli::public_::dns::bindfile {

// The length of the valid UTF-8 sequence at s[i] (1 for ASCII), 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
size_t Utf8SequenceLength(std::string_view s, size_t i);

// `s` between double quotes as an HCL string that reads back as `s` and that
// Terraform never evaluates: \ " and line feed, carriage return and tab
// escaped, other control characters as \uNNNN, "${" as "$${", "%{" as
// "%%{", and each byte that is no valid UTF-8 as the text \DDD.
std::string HCLQuote(std::string_view s);
// HCLQuote(s) appended to `out`.
void AppendHCLQuote(std::string& out, std::string_view s);

// A comment text for a "# " line: each byte that is no valid UTF-8, which
// Terraform cannot read, as \DDD; everything else as it is.
std::string CommentText(std::string_view s);

// Whether `s` is a Terraform identifier (see identifier_chars.h): "café-test"
// is one, "1-test" and "a.b" are not.
bool IsIdentifier(std::string_view s);

// RFC 3492 punycode of one label given as UTF-8, without the "xn--" prefix.
fendral::errors::Result<std::string> Punycode(std::string_view utf8);

// Trailing dots removed, '.' as '-' and '*' as "wildcard": "*.zone.test." gives
// "wildcard-zone-test".
std::string SanitizeName(std::string_view name);

// An identifier from a dashed name: "xn--" and its punycode when not ASCII,
// other characters than letters, digits, '-' and '_' as '_', and '_' in front
// unless it starts with a letter or '_'. Fails only when punycode does.
fendral::errors::Result<std::string> IdentifierFrom(std::string_view sanitized);

// The resource name of a record's owner: "1.zone.test." gives "_1-zone-test".
// The error is "cannot create resource name from record %s: %v".
fendral::errors::Result<std::string> SanitizeRecordName(std::string_view name);

}  // namespace cli::public_::dns::bindfile
