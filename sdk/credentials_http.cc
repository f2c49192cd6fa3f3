/*
 * Builds a metadata request's URL and GET in two shared helpers, so the text RequestText renders
 * and the request Get sends come from the same parts.
 */
#include "sdk/credentials_http.h"

#include "fendral/errors/wrapper.h"

namespace sdk {
namespace {

using fendral::errors::Result;

Result<pkg::netconn::URL> MetadataURL(const std::string& host_port, const std::string& path) {
  return pkg::netconn::ParseURL("http://" + host_port + path);
}

pkg::netconn::HttpRequest GetRequest(const HTTPHeaders& headers) { return {.method = "GET", .headers = headers}; }

}  // namespace

std::string MetadataHTTPClient::RequestText(const std::string& host_port, const std::string& path,
                                            const HTTPHeaders& headers) {
  auto url = MetadataURL(host_port, path);
  // A URL that does not parse gives empty text here; Get is where the parse error reaches the
  // caller.
  return url.ok() ? pkg::netconn::RequestHead(*url, GetRequest(headers)) : std::string();
}

Result<HTTPResponse> MetadataHTTPClient::Get(const pkg::context::Context& ctx, const std::string& host_port,
                                             const std::string& path, const HTTPHeaders& headers,
                                             bool read_body_for_404) const {
  ORU_ASSIGN_OR_RETURN(pkg::netconn::URL url, MetadataURL(host_port, path));
  pkg::netconn::HttpOptions options{
      .connect_timeout = dial_timeout, .idle_timeout = idle_timeout, .max_body = max_body_bytes};
  // The status alone decides, before the body is read: 404 gives false and skips it, while 200 or
  // 500 gives true.
  if (!read_body_for_404) options.read_body = [](int status) { return status != 404; };
  return pkg::netconn::Exchange(ctx, url, GetRequest(headers), options);
}

}  // namespace sdk
