#include "sdk/credentials_http.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "pkg/strutil/case.h"

namespace sdk {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using Clock = std::chrono::steady_clock;

std::string ErrnoText(int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

using pkg::strutil::ToLower;

void SplitHostPort(const std::string& host_port, std::string* host, std::string* port) {
  if (!host_port.empty() && host_port[0] == '[') {
    size_t close = host_port.find(']');
    *host = host_port.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    *port = close != std::string::npos && close + 1 < host_port.size() && host_port[close + 1] == ':'
                ? host_port.substr(close + 2)
                : "80";
    return;
  }
  size_t colon = host_port.rfind(':');
  if (colon == std::string::npos || host_port.find(':') != colon) {
    *host = host_port;
    *port = "80";
    return;
  }
  *host = host_port.substr(0, colon);
  *port = host_port.substr(colon + 1);
}

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

enum class WaitResult { kReady, kTimedOut, kContextDone };

// Waits for `events` on fd until `until`, watching the context meanwhile.
WaitResult WaitFor(int fd, short events, Clock::time_point until, const pkg::context::Context& ctx) {
  while (true) {
    if (ctx.Done()) return WaitResult::kContextDone;
    auto now = Clock::now();
    if (now >= until) return WaitResult::kTimedOut;
    auto slice = std::min<Clock::duration>(until - now, std::chrono::milliseconds(50));
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    if (n > 0) return WaitResult::kReady;
    if (n < 0 && errno != EINTR) return WaitResult::kReady;  // the next call reports the failure
  }
}

// Whether a chunked body is complete, and its decoded bytes; nullopt while
// more input is needed; an error text for a malformed body.
std::optional<std::string> DecodeChunked(std::string_view raw, bool* complete, std::string* error) {
  std::string out;
  size_t pos = 0;
  *complete = false;
  while (true) {
    size_t eol = raw.find("\r\n", pos);
    if (eol == std::string_view::npos) return out;
    std::string size_text(raw.substr(pos, eol - pos));
    if (size_t semi = size_text.find(';'); semi != std::string::npos) size_text.resize(semi);
    char* end = nullptr;
    unsigned long size = std::strtoul(size_text.c_str(), &end, 16);
    if (size_text.empty() || *end != '\0') {
      *error = "malformed chunked encoding";
      return std::nullopt;
    }
    if (size == 0) {
      *complete = true;
      return out;
    }
    if (raw.size() < eol + 2 + size + 2) return out;
    out.append(raw.substr(eol + 2, size));
    pos = eol + 2 + size + 2;
  }
}

}  // namespace

std::string MetadataHTTPClient::RequestText(const std::string& host_port, const std::string& path,
                                            const HTTPHeaders& headers) {
  std::string host, port;
  SplitHostPort(host_port, &host, &port);
  std::string text =
      fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: oru\r\n", path, port == "80" ? host : host_port);
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  text += "Connection: close\r\n\r\n";
  return text;
}

Result<HTTPResponse> MetadataHTTPClient::Get(const pkg::context::Context& ctx, const std::string& host_port,
                                             const std::string& path, const HTTPHeaders& headers,
                                             bool read_body_for_404) const {
  std::string url = "http://" + host_port + path;
  auto fail = [&](const std::string& text) { return fendral::errors::Plain(fmt::format("GET {}: {}", url, text)); };
  auto context_text = [&] { return fendral::errors::TextOf(ctx.Err()); };
  const auto start = Clock::now();
  auto deadline = request_timeout.count() > 0 ? start + request_timeout : Clock::time_point::max();
  if (auto d = ctx.Deadline(); d && *d < deadline) deadline = *d;

  std::string host, port;
  SplitHostPort(host_port, &host, &port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addrs = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &addrs); rc != 0) {
    return fail(fmt::format("cannot look up {}: {}", host, gai_strerror(rc)));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addrs_owner(addrs, ::freeaddrinfo);
  std::string dial_addr = fmt::format("{}:{}", host, port);

  // Dial: one address after another, all within the dial time-out.
  const auto dial_deadline = dial_timeout.count() > 0 ? std::min(deadline, start + dial_timeout) : deadline;
  std::optional<Socket> sock;
  std::string dial_error = "connection refused";
  for (addrinfo* ai = addrs; ai && !sock; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      dial_error = "cannot open a socket: " + ErrnoText(errno);
      continue;
    }
    Socket candidate(fd);
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
      dial_error = ErrnoText(errno);
      continue;
    }
    switch (WaitFor(fd, POLLOUT, dial_deadline, ctx)) {
      case WaitResult::kContextDone: return fail(fmt::format("cannot connect to {}: {}", dial_addr, context_text()));
      case WaitResult::kTimedOut: return fail(fmt::format("cannot connect to {}: timed out", dial_addr));
      case WaitResult::kReady: break;
    }
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      dial_error = ErrnoText(err);
      continue;
    }
    sock.emplace(candidate.Release());
  }
  if (!sock) return fail(fmt::format("cannot connect to {}: {}", dial_addr, dial_error));
  const int fd = sock->fd();

  auto timeout_text = [&](std::string_view phase) {
    if (ctx.Done()) return context_text();
    return fmt::format("timed out {}", phase);
  };

  std::string request = RequestText(host_port, path, headers);
  std::string_view rest = request;
  while (!rest.empty()) {
    if (WaitFor(fd, POLLOUT, deadline, ctx) != WaitResult::kReady) return fail(timeout_text("sending the request"));
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return fail(fmt::format("cannot send to {}: {}", dial_addr, ErrnoText(errno)));
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }

  // Reads more input; false at the end of input; an error text on failure.
  std::string buf;
  auto read_more = [&](std::string_view phase, std::string* error) -> bool {
    if (WaitFor(fd, POLLIN, deadline, ctx) != WaitResult::kReady) {
      *error = timeout_text(phase);
      return false;
    }
    char chunk[4096];
    while (true) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        buf.append(chunk, static_cast<size_t>(n));
        return true;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return true;
      *error = fmt::format("cannot read from {}: {}", dial_addr, ErrnoText(errno));
      return false;
    }
  };

  size_t head_end;
  while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
    std::string error;
    if (buf.size() > max_body_bytes) return fail("response headers too long");
    if (!read_more("waiting for the response headers", &error)) {
      return fail(error.empty() ? "connection closed before the response headers" : error);
    }
  }

  HTTPResponse resp;
  resp.head = buf.substr(0, head_end + 4);
  std::string body_raw = buf.substr(head_end + 4);
  size_t line_end = resp.head.find("\r\n");
  std::string status_line = resp.head.substr(0, line_end);
  if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12) {
    return fail(fmt::format("malformed response status line \"{}\"", status_line));
  }
  resp.status = status_line.substr(9);
  resp.status_code = std::atoi(resp.status.c_str());
  std::optional<size_t> content_length;
  bool chunked = false;
  for (size_t pos = line_end + 2; pos < head_end;) {
    size_t eol = resp.head.find("\r\n", pos);
    std::string line = resp.head.substr(pos, eol - pos);
    pos = eol + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (ToLower(name) == "content-length") content_length = std::strtoull(value.c_str(), nullptr, 10);
    if (ToLower(name) == "transfer-encoding" && ToLower(value).find("chunked") != std::string::npos) chunked = true;
    resp.headers.emplace_back(std::move(name), std::move(value));
  }
  if (resp.status_code == 404 && !read_body_for_404) return resp;

  buf = std::move(body_raw);
  while (true) {
    if (chunked) {
      bool complete = false;
      std::string error;
      auto decoded = DecodeChunked(buf, &complete, &error);
      if (!decoded) {
        resp.body_error = fendral::errors::Plain(error);
        return resp;
      }
      if (complete) {
        resp.body = std::move(*decoded);
        return resp;
      }
    } else if (content_length && buf.size() >= *content_length) {
      resp.body = buf.substr(0, *content_length);
      return resp;
    }
    if (buf.size() > max_body_bytes) {
      resp.body_error = fendral::errors::Plain("response body too large");
      return resp;
    }
    std::string error;
    if (!read_more("reading the response body", &error)) {
      if (!error.empty()) {
        resp.body_error = fendral::errors::Plain(error);
      } else if (chunked || content_length) {
        resp.body_error = fendral::errors::Plain("connection closed before the end of the response body");
      } else {
        resp.body = std::move(buf);
      }
      return resp;
    }
  }
}

}  // namespace sdk
