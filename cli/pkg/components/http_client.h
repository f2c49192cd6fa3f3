// A small HTTP/1.1 GET client for the update check and the update download:
// plain TCP or TLS (system roots, host name verified), a connect time-out,
// the context's deadline on every wait, an optional proxy from the
// environment and a bound on the body.
//
//   ORU_ASSIGN_OR_RETURN(auto resp, HttpGet(ctx, url, {.connect_timeout = 10s}));
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace cli::components {

struct URL {
  std::string scheme;  // "http" or "https"
  std::string host;    // without brackets for IPv6
  int port = 0;
  std::string request_uri;  // path and query, at least "/"
};

// Parses an absolute http or https address.
fendral::errors::Result<URL> ParseURL(const std::string& raw);

// Whether the host names the loopback interface ("localhost", 127.x, ::1).
bool IsLoopbackHost(const std::string& host);

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{10000};
  // Tunnel https through HTTPS_PROXY/https_proxy unless NO_PROXY exempts
  // the host; loopback hosts are never proxied.
  bool use_env_proxy = false;
  // Refuse plain http except to a loopback host.
  bool require_tls = false;
  // A larger body is an error; 0 means no bound.
  size_t max_body = 0;
};

struct HttpResponse {
  int status = 0;
  // The status line's text after the version: "404 Not Found".
  std::string status_text;
  std::string body;
};

// Sends one GET and reads the whole answer. Transport failures read like
// `Get "<url>": <cause>`.
fendral::errors::Result<HttpResponse> HttpGet(const pkg::context::Context& ctx, const std::string& url,
                                              const HttpOptions& options);

}  // namespace cli::components
