/*
 * Splits a URL text into its parts by cutting them one after another from a shrinking view,
 * `rest`. The fragment goes first, then the scheme and the query; what remains is an opaque part,
 * or an optional authority followed by a path. Delimiters are looked for in the text as written
 * and escapes are decoded only once a part is cut out, so an escaped delimiter never splits
 * anything.
 */
#include "pkg/netconn/url_reference.h"

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// `part` with every "%XX" decoded; false when a "%" lacks its two digits.
bool Unescape(std::string_view part, std::string* out) {
  out->clear();
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      *out += part[i];
      continue;
    }
    // A digit past the end of the part counts as -1, so "%4" is refused rather than read beyond
    // the view.
    const int hi = i + 1 < part.size() ? HexDigit(part[i + 1]) : -1;
    const int lo = i + 2 < part.size() ? HexDigit(part[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    // Passes the two digits, and the loop's own step passes the "%": "%2e" gives 2 * 16 + 14 = 46,
    // a ".".
    i += 2;
  }
  return true;
}

}  // namespace

fendral::errors::Result<URLReference> ParseURLReference(std::string_view text) {
  const std::string shown = pkg::strutil::Quote(std::string(text));
  auto refused = [&](std::string_view why) { return fendral::errors::Newf("the URL {} {}", shown, why); };
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as negative; the cast keeps them out
    // of this test.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return refused("holds a control character");
  }
  URLReference ref;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!Unescape(rest.substr(hash + 1), &ref.fragment)) return refused("has an invalid escape in its fragment");
    rest = rest.substr(0, hash);
  }
  if (rest.starts_with(":")) return refused("has no scheme before \":\"");
  // The scan ends at the first character no scheme can hold, so the ":" in "a/b:c" starts none,
  // and neither does the one in "1reg:5000", which begins with a digit.
  for (size_t i = 0; i < rest.size() && IsSchemeChar(rest[i], i == 0); ++i) {
    if (i + 1 < rest.size() && rest[i + 1] == ':') {
      ref.scheme = std::string(rest.substr(0, i + 1));
      rest = rest.substr(i + 2);
      break;
    }
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    ref.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // An empty rest, as in "https:", is not opaque and goes on to give an empty path.
  if (!ref.scheme.empty() && !rest.empty() && rest[0] != '/') {
    ref.opaque = std::string(rest);
    return ref;
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      if (!Unescape(authority.substr(0, at), &ref.user)) return refused("has an invalid escape in its user");
      authority = authority.substr(at + 1);
    }
    std::string_view port;
    // Brackets come first because the colons inside an IPv6 host do not separate a port: in
    // "[::1]:80" only what follows "]" is looked at, leaving "80".
    if (authority.starts_with("[")) {
      const size_t close = authority.find(']');
      if (close == std::string_view::npos) return refused("does not close its IPv6 host with \"]\"");
      std::string_view after = authority.substr(close + 1);
      if (!after.empty() && !after.starts_with(":")) return refused("has more than a port after its IPv6 host");
      if (!after.empty()) port = after.substr(1);
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
    }
    for (char c : port) {
      if (c < '0' || c > '9') return refused("has a port that is not a number");
    }
    // Decoded only to check the escapes; the host is stored as written.
    std::string decoded;
    if (!Unescape(authority, &decoded)) return refused("has an invalid escape in its host");
    ref.host = std::string(authority);
  } else if (ref.scheme.empty() && rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
    return refused("has \":\" in its first path segment");
  }
  if (!Unescape(rest, &ref.path)) return refused("has an invalid escape in its path");
  return ref;
}

}  // namespace pkg::netconn
