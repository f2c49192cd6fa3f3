#include "cli/pkg/components/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/netconn/conn.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::components {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr size_t kMaxHead = 64 * 1024;

using pkg::strutil::ToLower;

// A dialled connection with the context its waits end with.
class Conn {
 public:
  Conn(std::unique_ptr<pkg::netconn::Conn> conn, const pkg::context::Context& ctx)
      : conn_(std::move(conn)), ctx_(ctx) {}

  Error StartTLS(const std::string& host) {
    return conn_->StartTLS(ctx_, {.server_name = host}, pkg::context::Clock::time_point::max());
  }
  Error WriteAll(std::string_view data) { return conn_->WriteAll(ctx_, data); }
  // Appends what arrives to buf; 0 at the end of the stream.
  Result<size_t> ReadSome(std::string* buf) { return conn_->ReadSome(ctx_, buf); }

 private:
  std::unique_ptr<pkg::netconn::Conn> conn_;
  const pkg::context::Context& ctx_;
};

// The proxy for a host from the environment, as "host:port"; empty for none.
std::string ProxyFor(const URL& u) {
  if (IsLoopbackHost(u.host) || u.scheme != "https") return "";
  const char* p = std::getenv("HTTPS_PROXY");
  if (!p || !*p) p = std::getenv("https_proxy");
  if (!p || !*p) return "";
  const char* np = std::getenv("NO_PROXY");
  if (!np || !*np) np = std::getenv("no_proxy");
  std::string no_proxy = np ? np : "";
  std::string host = ToLower(u.host);
  size_t start = 0;
  while (start <= no_proxy.size()) {
    size_t end = no_proxy.find(',', start);
    if (end == std::string::npos) end = no_proxy.size();
    std::string entry = ToLower(no_proxy.substr(start, end - start));
    entry.erase(0, entry.find_first_not_of(' '));
    entry.erase(entry.find_last_not_of(' ') + 1);
    if (size_t colon = entry.rfind(':'); colon != std::string::npos && entry.find(']') == std::string::npos &&
                                          entry.find(':') == colon) {
      entry.erase(colon);
    }
    if (entry == "*") return "";
    if (!entry.empty()) {
      if (entry[0] == '.') entry.erase(0, 1);
      if (host == entry || (host.size() > entry.size() && host.ends_with("." + entry))) return "";
    }
    start = end + 1;
  }
  std::string proxy = p;
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  auto parsed = ParseURL(proxy);
  if (!parsed.ok()) return "";
  return parsed->host + ":" + std::to_string(parsed->port);
}

Result<size_t> FindHeadEnd(Conn& conn, std::string* buf) {
  for (;;) {
    if (size_t pos = buf->find("\r\n\r\n"); pos != std::string::npos) return pos + 4;
    if (buf->size() > kMaxHead) return fendral::errors::Plain("response header too long");
    ORU_ASSIGN_OR_RETURN(size_t n, conn.ReadSome(buf));
    if (n == 0) return fendral::errors::Plain("connection closed before the end of the response");
  }
}

Error TooLarge(size_t max) { return fendral::errors::Newf("response body larger than {} bytes", max); }

Result<std::string> ReadBody(Conn& conn, std::string buf, const std::string& head, size_t max) {
  std::string lower = ToLower(head);
  auto header = [&](const std::string& name) -> std::optional<std::string> {
    size_t pos = lower.find("\r\n" + name + ":");
    if (pos == std::string::npos) return std::nullopt;
    size_t start = pos + 3 + name.size();
    size_t end = lower.find("\r\n", start);
    std::string v = head.substr(start, end - start);
    v.erase(0, v.find_first_not_of(" \t"));
    v.erase(v.find_last_not_of(" \t") + 1);
    return v;
  };
  if (auto te = header("transfer-encoding"); te && ToLower(*te).find("chunked") != std::string::npos) {
    std::string body;
    size_t pos = 0;
    for (;;) {
      size_t eol;
      while ((eol = buf.find("\r\n", pos)) == std::string::npos) {
        ORU_ASSIGN_OR_RETURN(size_t n, conn.ReadSome(&buf));
        if (n == 0) return fendral::errors::Plain("connection closed before the end of the response");
      }
      size_t size = std::strtoull(buf.substr(pos, eol - pos).c_str(), nullptr, 16);
      if (size == 0) return body;
      if (max && body.size() + size > max) return TooLarge(max);
      while (buf.size() < eol + 2 + size + 2) {
        ORU_ASSIGN_OR_RETURN(size_t n, conn.ReadSome(&buf));
        if (n == 0) return fendral::errors::Plain("connection closed before the end of the response");
      }
      body.append(buf, eol + 2, size);
      pos = eol + 2 + size + 2;
    }
  }
  if (auto cl = header("content-length")) {
    size_t want = std::strtoull(cl->c_str(), nullptr, 10);
    if (max && want > max) return TooLarge(max);
    while (buf.size() < want) {
      ORU_ASSIGN_OR_RETURN(size_t n, conn.ReadSome(&buf));
      if (n == 0) return fendral::errors::Plain("connection closed before the end of the response");
    }
    buf.resize(want);
    return buf;
  }
  for (;;) {
    if (max && buf.size() > max) return TooLarge(max);
    ORU_ASSIGN_OR_RETURN(size_t n, conn.ReadSome(&buf));
    if (n == 0) return buf;
  }
}

// The request's body in chunks, then the last, empty one.
Error SendChunked(Conn& conn, const HttpRequest& request) {
  std::vector<char> buf(64 * 1024);
  for (;;) {
    ORU_ASSIGN_OR_RETURN(size_t n, request.body(std::span<char>(buf.data(), buf.size())));
    if (n == 0) return conn.WriteAll("0\r\n\r\n");
    ORU_RETURN_IF_ERROR(conn.WriteAll(fmt::format("{:x}\r\n", n)));
    ORU_RETURN_IF_ERROR(conn.WriteAll(std::string_view(buf.data(), n)));
    ORU_RETURN_IF_ERROR(conn.WriteAll("\r\n"));
  }
}

Result<HttpResponse> Send(const pkg::context::Context& ctx, const URL& u, const HttpRequest& request,
                          const HttpOptions& options) {
  std::string proxy = options.use_env_proxy ? ProxyFor(u) : "";
  std::string host_port =
      (u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host) + ":" + std::to_string(u.port);
  std::string dial_host = u.host;
  int dial_port = u.port;
  if (!proxy.empty()) {
    size_t colon = proxy.rfind(':');
    dial_host = proxy.substr(0, colon);
    dial_port = std::stoi(proxy.substr(colon + 1));
  }
  ORU_ASSIGN_OR_RETURN(auto dialled, pkg::netconn::Conn::Dial(ctx, dial_host, dial_port, options.connect_timeout));
  Conn conn(std::move(dialled), ctx);
  if (!proxy.empty()) {
    ORU_RETURN_IF_ERROR(conn.WriteAll(fmt::format("CONNECT {0} HTTP/1.1\r\nHost: {0}\r\n\r\n", host_port)));
    std::string buf;
    ORU_ASSIGN_OR_RETURN(size_t end, FindHeadEnd(conn, &buf));
    std::string line = buf.substr(0, buf.find("\r\n"));
    if (line.size() < 12 || line.substr(9, 3) != "200") {
      return fendral::errors::Newf("the proxy refused the tunnel: {}", line.size() > 9 ? line.substr(9) : line);
    }
    (void)end;
  }
  if (u.scheme == "https") ORU_RETURN_IF_ERROR(conn.StartTLS(u.host));
  bool default_port = (u.scheme == "https" && u.port == 443) || (u.scheme == "http" && u.port == 80);
  std::string host_header = default_port ? (u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host)
                                         : host_port;
  std::string head = fmt::format(
      "{} {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: oru\r\nAccept-Encoding: identity\r\nConnection: close\r\n",
      request.method, u.request_uri, host_header);
  for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
  if (request.body) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (request.method != "GET") {
    head += "Content-Length: 0\r\n";
  }
  ORU_RETURN_IF_ERROR(conn.WriteAll(head + "\r\n"));
  if (request.body) ORU_RETURN_IF_ERROR(SendChunked(conn, request));
  std::string buf;
  ORU_ASSIGN_OR_RETURN(size_t head_end, FindHeadEnd(conn, &buf));
  head = buf.substr(0, head_end);
  std::string line = head.substr(0, head.find("\r\n"));
  if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12) {
    return fendral::errors::Newf("malformed response status line {}", pkg::strutil::Quote(line));
  }
  HttpResponse resp;
  resp.status_text = line.substr(9);
  resp.status = std::atoi(resp.status_text.substr(0, 3).c_str());
  resp.header = head.substr(line.size() + 2, head.size() - line.size() - 4);
  ORU_ASSIGN_OR_RETURN(resp.body, ReadBody(conn, buf.substr(head_end), head, options.max_body));
  return resp;
}

}  // namespace

Result<URL> ParseURL(const std::string& raw) {
  auto fail = [&](std::string_view why) {
    return fendral::errors::Newf("invalid URL {}: {}", pkg::strutil::Quote(raw), why);
  };
  size_t sep = raw.find("://");
  if (sep == std::string::npos) return fail("missing protocol scheme");
  URL u;
  u.scheme = ToLower(raw.substr(0, sep));
  if (u.scheme != "http" && u.scheme != "https") return fail("unsupported protocol scheme");
  std::string rest = raw.substr(sep + 3);
  size_t path_at = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, path_at);
  u.request_uri = path_at == std::string::npos ? "/" : rest.substr(path_at);
  if (size_t hash = u.request_uri.find('#'); hash != std::string::npos) u.request_uri.erase(hash);
  if (u.request_uri.empty() || u.request_uri[0] == '?') u.request_uri = "/" + u.request_uri;
  if (authority.find('@') != std::string::npos) return fail("user information is not supported");
  std::string port_text;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return fail("missing ']' in host");
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("invalid port");
      port_text = authority.substr(close + 2);
    }
  } else {
    size_t colon = authority.find(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) port_text = authority.substr(colon + 1);
  }
  if (u.host.empty()) return fail("no host in request URL");
  for (char c : u.host) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '%' || c == '\\') return fail("invalid character in host name");
  }
  for (char c : u.request_uri) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return fail("invalid control character in URL");
  }
  if (port_text.empty()) {
    u.port = u.scheme == "https" ? 443 : 80;
  } else {
    if (port_text.size() > 5 || !std::all_of(port_text.begin(), port_text.end(), ::isdigit)) {
      return fail(fmt::format("invalid port {}", pkg::strutil::Quote(":" + port_text)));
    }
    u.port = std::stoi(port_text);
    if (u.port == 0 || u.port > 65535) return fail("invalid port");
  }
  return u;
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = ToLower(host);
  if (h == "localhost" || h == "::1") return true;
  in_addr a4;
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

Result<HttpResponse> HttpGet(const pkg::context::Context& ctx, const std::string& url, const HttpOptions& options) {
  return HttpDo(ctx, url, HttpRequest{}, options);
}

Result<HttpResponse> HttpDo(const pkg::context::Context& ctx, const std::string& url, const HttpRequest& request,
                            const HttpOptions& options) {
  // "GET", "POST": the method as the failures name it.
  std::string verb = pkg::strutil::ToUpper(request.method.empty() ? "GET" : request.method);
  ORU_ASSIGN_OR_RETURN(URL u, ParseURL(url));
  if (options.require_tls && u.scheme != "https" && !IsLoopbackHost(u.host)) {
    return fendral::errors::Newf("{} {}: refusing plain http to a non-loopback host", verb, url);
  }
  auto resp = Send(ctx, u, request, options);
  if (!resp.ok()) {
    return fendral::errors::Newf("{} {}: {}", verb, url, fendral::errors::TextOf(resp.error()));
  }
  return resp;
}

}  // namespace cli::components
