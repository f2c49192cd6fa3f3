// A URL or relative reference of any scheme, split into its parts:
// "https://u@h:5000/p?q#f", "//h/p", "h/p?q" and "mailto:x" all parse.
//
//   ORU_ASSIGN_OR_RETURN(pkg::netconn::URLReference ref, pkg::netconn::ParseURLReference(text));
//   if (ref.host.empty()) ... // no authority: the text is a path
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace pkg::netconn {

struct URLReference {
  std::string scheme;    // as written; empty for a relative reference
  std::string opaque;    // what follows "scheme:" when it does not start with "/"
  std::string user;      // the user information before "@", percent-escapes decoded
  std::string host;      // host and port as written ("h:5000", "[::1]:80"), empty without an authority
  std::string path;      // percent-escapes decoded
  std::string query;     // after "?", as written
  std::string fragment;  // after "#", percent-escapes decoded
};

// Refused: a control character, a "%" not followed by two hexadecimal
// digits (outside the query), a text that starts with ":", a port that is not
// all digits, an unclosed "[" of an IPv6 host, and a relative reference whose
// first path segment holds ":".
fendral::errors::Result<URLReference> ParseURLReference(std::string_view text);

}  // namespace pkg::netconn
