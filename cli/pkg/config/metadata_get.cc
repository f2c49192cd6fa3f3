/*
 * Sends one GET built from the host, port and path through the HTTP client and hands back the
 * status code, or the failure of the exchange.
 */
#include "cli/pkg/config/metadata_get.h"

#include "fendral/errors/wrapper.h"
#include "pkg/netconn/http_client.h"

namespace cli::config {

using fendral::errors::Result;

Result<int> MetadataGetStatus(const std::string& host, int port, const std::string& path,
                              std::chrono::milliseconds connect_timeout, std::chrono::milliseconds total_timeout) {
  const pkg::netconn::URL url{.scheme = "http", .host = host, .port = port, .request_uri = path};
  // A failed exchange returns here, while an HTTP error status such as 404 comes back as a value.
  // read_body is false for every response, so no body is waited for.
  ORU_ASSIGN_OR_RETURN(auto resp, pkg::netconn::Exchange(pkg::context::Context::Background(), url,
                                                         {.method = "GET", .headers = {{"Metadata-Flavor", "Google"}}},
                                                         {.connect_timeout = connect_timeout,
                                                          .request_timeout = total_timeout,
                                                          .read_body = [](int) { return false; }}));
  return resp.status;
}

}  // namespace cli::config
