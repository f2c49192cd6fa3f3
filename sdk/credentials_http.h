// The instance metadata service's HTTP client: plain HTTP, one GET per
// connection (no keep-alive, no proxy), a bounded dial, a bound on the
// service's silence so that one that accepts and then says nothing cannot
// hang a run (one that answers slowly is waited for), and a bound on the
// body. The exchange itself is the tool's one HTTP
// client (pkg/netconn).
//
//   MetadataHTTPClient client;
//   ORU_ASSIGN_OR_RETURN(auto resp, client.Get(ctx, "169.254.169.254", "/path", {{"Metadata-Flavor", "Google"}}));
#pragma once

#include <chrono>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/netconn/http_client.h"

namespace sdk {

using HTTPHeaders = pkg::netconn::HttpHeaders;
using HTTPResponse = pkg::netconn::HttpResponse;

struct MetadataHTTPClient {
  // Connecting gives up after this long; zero sets no limit of its own.
  std::chrono::milliseconds dial_timeout{1000};
  // Once connected, the request ends when the service has been silent this
  // long (or when the caller's context ends); zero leaves only the context.
  std::chrono::milliseconds idle_timeout{pkg::netconn::kPeerSilence};
  // Bodies longer than this are a body error.
  size_t max_body_bytes = 1 << 20;

  // The request as it goes on the wire for `host_port` ("host" or "host:port").
  static std::string RequestText(const std::string& host_port, const std::string& path, const HTTPHeaders& headers);

  // Sends a GET and reads the response. With `read_body_for_404` false, a 404
  // answer is returned without reading its body. A body that cannot be read
  // whole is the response's body_error. Failures name their cause only, such
  // as `cannot connect to 127.0.0.1:1: connection refused`: the caller names
  // the request.
  fendral::errors::Result<HTTPResponse> Get(const pkg::context::Context& ctx, const std::string& host_port,
                                            const std::string& path, const HTTPHeaders& headers,
                                            bool read_body_for_404 = true) const;
};

}  // namespace sdk
