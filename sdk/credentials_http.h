// A small plain-HTTP/1.1 client for the instance metadata service: one GET per
// connection (no keep-alive, no proxy), a bounded dial, and a whole-request
// limit so that a service that accepts and then stays silent cannot hang a run.
//
//   MetadataHTTPClient client;
//   ORU_ASSIGN_OR_RETURN(auto resp, client.Get(ctx, "169.254.169.254", "/path", {{"Metadata-Flavor", "Google"}}));
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace sdk {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

struct HTTPResponse {
  int status_code = 0;
  std::string status;  // "404 Not Found"
  std::string head;    // the status line and the headers as received
  HTTPHeaders headers;
  std::string body;
  // Set when the body could not be read completely (after the head arrived).
  fendral::errors::Error body_error;
};

struct MetadataHTTPClient {
  // Connecting gives up after this long; zero sets no limit of its own.
  std::chrono::milliseconds dial_timeout{1000};
  // The whole request (connect, send, head and body) ends after this long,
  // or earlier when the caller's context ends; zero leaves only the context.
  std::chrono::milliseconds request_timeout{5000};
  // Bodies longer than this are cut off with a body error.
  size_t max_body_bytes = 1 << 20;

  // The request as it goes on the wire for `host_port` ("host" or "host:port").
  static std::string RequestText(const std::string& host_port, const std::string& path, const HTTPHeaders& headers);

  // Sends a GET and reads the response. With `read_body_for_404` false, a 404
  // answer is returned without reading its body. Transport failures read like
  // `GET http://127.0.0.1:1/p: cannot connect to 127.0.0.1:1: connection refused`.
  fendral::errors::Result<HTTPResponse> Get(const pkg::context::Context& ctx, const std::string& host_port,
                                            const std::string& path, const HTTPHeaders& headers,
                                            bool read_body_for_404 = true) const;
};

}  // namespace sdk
