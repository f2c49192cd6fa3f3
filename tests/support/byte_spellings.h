// Bytes as the writers of binary text write them: a scripting language's
// bytes literal, a quoted string of a language that escapes what it cannot
// print, C's octal escapes, a JSON string of one character a byte, hex
// joined by dashes; and a text as a log's JSON quotes it again.
//
//   const std::string repr = Spelled(der, ByteWriter::kBytesLiteral);  // b'0\x82\x04...'
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oru::testing {

enum class ByteWriter {
  // b'...': printable ASCII as it stands but the quote and the backslash,
  // "\t", "\n", "\r", every other byte "\xhh"; in double quotes where the
  // bytes hold a single quote and no double one.
  kBytesLiteral,
  // "...": a valid UTF-8 character as it stands where it prints, "\u00hh"
  // for one from U+0080 to U+009F, the named escapes, "\xhh" for any other
  // byte.
  kQuotedString,
  // Printable ASCII as it stands but '"' and '\', every other byte "\ooo".
  kOctal,
  // "...": each byte the character of its number, JSON's escapes for the
  // quote, the backslash and the controls, "\u00hh" for each from 0x80.
  kJSONBytes,
  // The same, each from 0x80 as the UTF-8 of its character.
  kJSONBytesRaw,
  // Upper-case hex digits, each byte's two joined to the next by "-".
  kHexDashes,
};

// The bytes as the writer writes them, with the quotes the writer puts
// around them.
std::string Spelled(std::string_view bytes, ByteWriter writer);

// The text as a JSON writer quotes it inside a string of its own: each
// backslash and double quote behind a backslash, the controls escaped,
// anything else as it stands.
std::string QuotedAgain(std::string_view text);

// Base64 text with its "+", "/" and "=" percent-encoded, as a writer of a
// URL's component writes them.
std::string PercentEncoded(std::string_view base64);

// A private key whose bytes are drawn in no pattern, as a key's are, for a
// run's stream to quote in pieces: its PEM text (Base64 wrapped at 64), and
// runs of its bytes as writers quote a key, each 60 characters or more: its
// Base64 from a character inside a line on, its hex, its bytes escaped as a
// bytes literal writes them (between the literal's quotes).
struct StreamedKey {
  std::string pem;
  std::vector<std::pair<std::string, std::string>> runs;  // what spells it, the run
};
StreamedKey NewStreamedKey();

}  // namespace oru::testing
