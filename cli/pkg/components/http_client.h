// A small HTTP/1.1 client for the update check, the update download and
// function invocation: plain TCP or TLS (system roots, host name verified),
// a connect time-out, the context's deadline on every wait, an optional
// proxy from the environment, a request body streamed from its source and a
// bound on the response body. Redirects are not followed.
//
//   ORU_ASSIGN_OR_RETURN(auto resp, HttpGet(ctx, url, {.connect_timeout = 10s}));
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
  // The header lines, without the status line.
  std::string header;
  std::string body;
};

// A request beyond a plain GET.
//   body: fills the buffer with the next part of the body and gives its
//     length, 0 at the end; sent in chunks as it comes, never held whole.
//     Null sends no body (a POST then says Content-Length: 0).
struct HttpRequest {
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::function<fendral::errors::Result<size_t>(std::span<char>)> body;
};

// Sends one GET and reads the whole answer. Transport failures read like
// `Get "<url>": <cause>`.
fendral::errors::Result<HttpResponse> HttpGet(const pkg::context::Context& ctx, const std::string& url,
                                              const HttpOptions& options);
// Sends the request and reads the whole answer. Transport failures read like
// `Post "<url>": <cause>`.
fendral::errors::Result<HttpResponse> HttpDo(const pkg::context::Context& ctx, const std::string& url,
                                             const HttpRequest& request, const HttpOptions& options);

}  // namespace cli::components
