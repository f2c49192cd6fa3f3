/*
 * Prepares text from the other end of a connection for parsing and for messages, with two helpers
 * that share no state.
 */
#include "pkg/netconn/peer_text.h"

#include "pkg/logutil/hider.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

std::string TrimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

std::string QuotedPeerText(std::string_view text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return pkg::strutil::Quote(text);
  std::string cut(text.substr(0, kShown));
  // Runs before quoting, while the cut is still the end of the string.
  pkg::logutil::HideCutSecret(&cut);
  return pkg::strutil::Quote(cut) + "...";
}

}  // namespace pkg::netconn
