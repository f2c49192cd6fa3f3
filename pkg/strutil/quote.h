// Quoting of strings for messages: `Quote("a\nb")` gives
// "\"a\\nb\"", the way user-facing texts quote names and values.
#pragma once

#include <string>
#include <string_view>

namespace pkg::strutil {

// A double-quoted literal of s: \a \b \f \n \r \t \v \\ \" escaped, bytes
// that are not valid UTF-8 as \xNN, non-printable characters as \uNNNN or
// \UNNNNNNNN; printable characters (letters, marks, numbers, punctuation,
// symbols and the ASCII space) are kept.
std::string Quote(std::string_view s);

// Whether the code point is printable in the sense above.
bool IsPrint(char32_t r);

// Whether the code point is white space as Unicode names it: a space
// separator (U+0020, U+00A0, U+2000 to U+200A, ...), the line and paragraph
// separators, or one of the controls that end or space lines (U+0009 to
// U+000D, U+0085).
bool IsWhiteSpace(char32_t r);

// Whether the code point is an invisible format character: one Unicode
// counts as a format control and as ignorable, shown as nothing (the
// zero-width space U+200B, the word joiner U+2060, the Mongolian vowel
// separator U+180E, the zero-width no-break space U+FEFF, a soft hyphen, the
// direction marks). A visible format sign (U+0600) is none.
bool IsInvisibleFormat(char32_t r);

// s as one word of a POSIX shell command line: unchanged when it is not empty
// and holds only ASCII letters, digits and any of @%+=:,./_-; else between
// single quotes, each single quote written as '\''.
std::string ShellQuote(std::string_view s);

}  // namespace pkg::strutil
