// A peer's text as the HTTP code of the tool reads and shows it: trimmed of
// blanks and line ends, and quoted for a message, cut when it is long.
//
//   return Newf("the chunk size line {} is not a hexadecimal number", QuotedPeerText(line));
#pragma once

#include <string>
#include <string_view>

namespace pkg::netconn {

// The text without the blanks, tabs and line ends around it.
std::string TrimBlanks(std::string_view s);

// Quoted; past 64 bytes cut there, a secret of the run that the cut ends
// inside hidden, and "..." after the quote.
std::string QuotedPeerText(std::string_view text);

}  // namespace pkg::netconn
