#include "pkg/netconn/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/conn.h"
#include "pkg/netconn/proxy.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// The longest chunk size line taken, extensions included.
constexpr size_t kMaxChunkLine = 4096;

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// A peer's text for a message: quoted, and cut when it is long.
std::string Shown(std::string_view text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return pkg::strutil::Quote(text);
  std::string cut(text.substr(0, kShown));
  pkg::logutil::HideCutSecret(&cut);
  return pkg::strutil::Quote(cut) + "...";
}

std::string Bracketed(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

// The URL's host and port as a tunnel and the proxy rule name them.
std::string HostPort(const URL& u) { return JoinHostPort(u.host, std::to_string(u.port)); }

// The host as a Host header and an address show it: the port only when it
// is not the scheme's own.
std::string HostShown(const URL& u) {
  const bool default_port = (u.scheme == "https" && u.port == 443) || (u.scheme == "http" && u.port == 80);
  return default_port ? Bracketed(u.host) : HostPort(u);
}

// The connection of one exchange. Every wait ends at the exchange's
// deadline (its own limit or the caller's context, whichever comes first),
// and every read looks at the deadline first, so a peer that never stops
// sending is held to it as well as one that never sends. With `idle` set,
// each wait for the peer (its next bytes, room for ours, the TLS handshake)
// also ends after that long: a peer that has gone silent, however long the
// exchange may take as a whole.
class Link {
 public:
  Link(Conn& conn, const pkg::context::Context& caller, const pkg::context::Context& bounded, Millis idle = Millis(0))
      : conn_(conn), caller_(caller), bounded_(bounded), idle_(idle) {}

  Error StartTLS(const std::string& host) {
    const auto until = idle_.count() > 0 ? Clock::now() + idle_ : Clock::time_point::max();
    if (Error err = conn_.StartTLS(bounded_, {.server_name = host}, until)) {
      return bounded_.Done() || Clock::now() >= until ? Ended("during the TLS handshake") : err;
    }
    return nullptr;
  }

  Error Write(std::string_view data) {
    if (bounded_.Done()) return Ended("sending the request");
    Wait wait(*this);
    if (Error err = conn_.WriteAll(wait.ctx, data)) return wait.ctx.Done() ? Ended("sending the request") : err;
    return nullptr;
  }

  // Appends what arrives to buf; 0 at the end of the stream. `phase` says
  // what was going on, for a time-out.
  Result<size_t> Read(std::string* buf, std::string_view phase) {
    if (bounded_.Done()) return Ended(phase);
    Wait wait(*this);
    auto n = conn_.ReadSome(wait.ctx, buf);
    if (!n.ok() && wait.ctx.Done()) return Ended(phase);
    return n;
  }

 private:
  // One wait for the peer: the exchange's context, bounded by `idle` too.
  struct Wait {
    explicit Wait(const Link& link) {
      if (link.idle_.count() > 0) {
        std::tie(ctx, cancel) = link.bounded_.WithTimeout(link.idle_);
      } else {
        ctx = link.bounded_;
      }
    }
    ~Wait() {
      if (cancel) cancel();
    }
    pkg::context::Context ctx;
    pkg::context::CancelFunc cancel;
  };

  // Why a wait ended early: the caller's context, or the exchange's own
  // limit or silence bound. A link without a limit of its own (the CONNECT
  // handshake of a dial) says of its silence bound what the end of its
  // context says.
  Error Ended(std::string_view phase) const {
    if (caller_.Done()) return caller_.Err();
    if (&caller_ == &bounded_) return pkg::context::DeadlineExceeded();
    return fendral::errors::Plain(fmt::format("timed out {}", phase));
  }

  Conn& conn_;
  const pkg::context::Context& caller_;
  const pkg::context::Context& bounded_;
  const Millis idle_;
};

constexpr std::string_view kReadingHead = "waiting for the response headers";
constexpr std::string_view kReadingBody = "reading the response body";

// Reads until the blank line that ends a head; gives the head's length.
Result<size_t> ReadHead(Link& link, std::string* buf) {
  for (;;) {
    if (size_t pos = buf->find("\r\n\r\n"); pos != std::string::npos && pos + 4 <= kMaxResponseHead) return pos + 4;
    if (buf->size() >= kMaxResponseHead) {
      return fendral::errors::Newf("the response headers are longer than {} bytes", kMaxResponseHead);
    }
    ORU_ASSIGN_OR_RETURN(size_t n, link.Read(buf, kReadingHead));
    if (n == 0) return fendral::errors::Plain("the connection closed before the response headers ended");
  }
}

// The status line and headers of a head of `size` bytes at the start of buf.
Result<HttpResponse> ParseHead(const std::string& buf, size_t size) {
  HttpResponse resp;
  resp.head = buf.substr(0, size);
  const size_t line_end = resp.head.find("\r\n");
  const std::string line = resp.head.substr(0, line_end);
  // "HTTP/1.1 200 OK": the version, a blank, three digits, then the reason.
  const bool well_formed = line.size() >= 12 && line.rfind("HTTP/1.", 0) == 0 && line[8] == ' ' &&
                           std::all_of(line.begin() + 9, line.begin() + 12, ::isdigit) &&
                           (line.size() == 12 || line[12] == ' ');
  if (!well_formed) {
    return fendral::errors::Newf("the response does not start with an HTTP/1.x status line: {}", Shown(line));
  }
  resp.status_text = line.substr(9);
  resp.status = std::atoi(line.substr(9, 3).c_str());
  resp.header = resp.head.substr(line_end + 2, size - line_end - 4);
  for (size_t pos = line_end + 2; pos + 2 < size;) {
    size_t eol = resp.head.find("\r\n", pos);
    std::string_view header_line(resp.head.data() + pos, eol - pos);
    pos = eol + 2;
    size_t colon = header_line.find(':');
    if (colon == std::string_view::npos) continue;
    resp.headers.emplace_back(std::string(header_line.substr(0, colon)), Trim(header_line.substr(colon + 1)));
  }
  return resp;
}

// How the body's end is known.
struct Framing {
  enum Kind { kNone, kChunked, kLength, kClose } kind = kClose;
  uint64_t length = 0;
};

// A decimal Content-Length, or an error for anything else.
Result<uint64_t> ParseLength(const std::string& text) {
  uint64_t value = 0;
  if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
    return fendral::errors::Newf("the response's Content-Length {} is not a number of bytes", Shown(text));
  }
  for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

Result<Framing> FramingOf(const HttpResponse& resp, const std::string& method) {
  if (method == "HEAD" || resp.status / 100 == 1 || resp.status == 204 || resp.status == 304) {
    return Framing{Framing::kNone};
  }
  std::optional<uint64_t> length;
  bool chunked = false;
  for (const auto& [name, value] : resp.headers) {
    std::string lower = pkg::strutil::ToLower(name);
    if (lower == "transfer-encoding" && pkg::strutil::ToLower(value).find("chunked") != std::string::npos) chunked = true;
    if (lower != "content-length") continue;
    ORU_ASSIGN_OR_RETURN(uint64_t n, ParseLength(value));
    if (length && *length != n) {
      return fendral::errors::Newf("the response gives two different lengths, {} and {} bytes", *length, n);
    }
    length = n;
  }
  if (chunked) return Framing{Framing::kChunked};
  if (length) return Framing{Framing::kLength, *length};
  return Framing{Framing::kClose};
}

// Where a body's bytes go: into a string of at most `max` bytes, or piece
// by piece to a sink, with no bound of their own. A string that `cuts`
// takes its first `max` bytes of a longer body and is then full: the
// reading ends there, without an error.
class BodyOut {
 public:
  BodyOut(std::string* body, size_t max, bool cuts = false) : body_(body), max_(max), cuts_(cuts) {}
  explicit BodyOut(BodySink sink) : sink_(std::move(sink)), max_(UINT64_MAX) {}

  // The bytes taken so far.
  uint64_t taken() const { return taken_; }
  // The most bytes that may still come.
  uint64_t room() const { return max_ - taken_; }
  // The most bytes that one piece of the body may announce.
  uint64_t announceable() const { return cuts_ ? UINT64_MAX : room(); }
  // Whether a longer body was cut at `max` bytes.
  bool cut() const { return cut_; }
  Error TooLarge() const { return fendral::errors::Newf("the response body is larger than {} bytes", max_); }

  Error Put(std::string_view piece) {
    if (piece.empty()) return nullptr;
    if (piece.size() > room()) {
      if (!cuts_) return TooLarge();
      piece = piece.substr(0, static_cast<size_t>(room()));
      cut_ = true;
    }
    taken_ += piece.size();
    if (sink_) return sink_(piece);
    body_->append(piece);
    if (cut_) pkg::logutil::HideCutSecret(body_);
    return nullptr;
  }

 private:
  std::string* body_ = nullptr;
  BodySink sink_;
  uint64_t max_;
  bool cuts_ = false;
  bool cut_ = false;
  uint64_t taken_ = 0;
};

// The size of the chunk a size line announces, at most what `out` takes:
// hex digits, then optional blanks and extensions after ";".
Result<uint64_t> ParseChunkSize(std::string_view line, const BodyOut& out) {
  std::string_view digits = line.substr(0, line.find(';'));
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isxdigit)) {
    return fendral::errors::Newf("the chunk size line {} is not a hexadecimal number", Shown(line));
  }
  const uint64_t room = out.announceable();
  uint64_t size = 0;
  for (char c : digits) {
    uint64_t digit = static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                        : std::tolower(c) - 'a' + 10);
    // size * 16 + digit <= room, checked before it is computed.
    if (size > (room - std::min<uint64_t>(digit, room)) / 16 || digit > room) return out.TooLarge();
    size = size * 16 + digit;
  }
  return size;
}

// Passes exactly `want` more bytes to out, or as many as it takes when it
// cuts, starting with what buf holds; what arrives beyond them is left in
// buf. `closed` says what a closed connection means here.
Error ReadExactly(Link& link, std::string* buf, BodyOut& out, uint64_t want, const std::function<Error()>& closed) {
  for (;;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want, buf->size()));
    ORU_RETURN_IF_ERROR(out.Put(std::string_view(*buf).substr(0, n)));
    buf->erase(0, n);
    want -= n;
    if (want == 0 || out.cut()) return nullptr;
    ORU_ASSIGN_OR_RETURN(size_t got, link.Read(buf, kReadingBody));
    if (got == 0) return closed();
  }
}

// `closed` is set when the connection closed before the body's end.
Error ReadChunked(Link& link, std::string buf, BodyOut& out, bool* closed) {
  auto closed_in_chunks = [closed] {
    *closed = true;
    return fendral::errors::Plain("the connection closed before the last chunk of the response body");
  };
  for (;;) {
    size_t eol;
    while ((eol = buf.find("\r\n")) == std::string::npos) {
      if (buf.size() > kMaxChunkLine) {
        return fendral::errors::Newf("a chunk size line of the response body is longer than {} bytes", kMaxChunkLine);
      }
      ORU_ASSIGN_OR_RETURN(size_t n, link.Read(&buf, kReadingBody));
      if (n == 0) return closed_in_chunks();
    }
    if (eol > kMaxChunkLine) {
      return fendral::errors::Newf("a chunk size line of the response body is longer than {} bytes", kMaxChunkLine);
    }
    ORU_ASSIGN_OR_RETURN(uint64_t size, ParseChunkSize(std::string_view(buf).substr(0, eol), out));
    buf.erase(0, eol + 2);
    // The trailer after the last chunk is not needed: the connection closes.
    if (size == 0) return nullptr;
    ORU_RETURN_IF_ERROR(ReadExactly(link, &buf, out, size, closed_in_chunks));
    if (out.cut()) return nullptr;
    while (buf.size() < 2) {
      ORU_ASSIGN_OR_RETURN(size_t n, link.Read(&buf, kReadingBody));
      if (n == 0) return closed_in_chunks();
    }
    if (buf.compare(0, 2, "\r\n") != 0) {
      return fendral::errors::Newf("a chunk of {} bytes of the response body does not end with a line end", size);
    }
    buf.erase(0, 2);
  }
}

// Reads the body as its framing says; `closed` is set when the connection
// closed before the body's end.
Error ReadBody(Link& link, std::string buf, const Framing& framing, BodyOut& out, bool* closed) {
  switch (framing.kind) {
    case Framing::kNone:
      return nullptr;
    case Framing::kChunked:
      return ReadChunked(link, std::move(buf), out, closed);
    case Framing::kLength:
      if (framing.length > out.announceable()) return out.TooLarge();
      return ReadExactly(link, &buf, out, framing.length, [&] {
        *closed = true;
        return fendral::errors::Newf("the connection closed after {} of the {} bytes of the response body",
                                     out.taken(), framing.length);
      });
    case Framing::kClose:
      break;
  }
  for (;;) {
    ORU_RETURN_IF_ERROR(out.Put(buf));
    if (out.cut()) return nullptr;
    buf.clear();
    ORU_ASSIGN_OR_RETURN(size_t n, link.Read(&buf, kReadingBody));
    if (n == 0) return nullptr;
  }
}

// The proxy for an https address from the environment; none for http
// (plain requests go to the metadata service and loopback only).
Result<std::optional<ProxyURL>> ProxyFor(const URL& u) {
  if (u.scheme != "https") return std::optional<ProxyURL>();
  return ProxyForAddress(HostPort(u));
}

// The pieces of a request body are read this large at most.
constexpr size_t kBodyPiece = 64 * 1024;

// The request's body in chunks, then the last, empty one.
Error SendChunked(Link& link, const HttpRequest& request) {
  std::vector<char> buf(kBodyPiece);
  for (;;) {
    ORU_ASSIGN_OR_RETURN(size_t n, request.body(std::span<char>(buf.data(), buf.size())));
    if (n == 0) return link.Write("0\r\n\r\n");
    ORU_RETURN_IF_ERROR(link.Write(fmt::format("{:x}\r\n", n)));
    ORU_RETURN_IF_ERROR(link.Write(std::string_view(buf.data(), n)));
    ORU_RETURN_IF_ERROR(link.Write("\r\n"));
  }
}

// The request's head, then a body of its announced length. The last piece
// is held back until the source shows it has nothing more, so a source
// that gives fewer or more bytes than announced (a file that shrank or grew
// since its size was taken) ends the exchange before the request is whole.
Error SendSized(Link& link, std::string head, const HttpRequest& request) {
  const uint64_t length = *request.length;
  std::vector<char> buf(kBodyPiece);
  std::string held = std::move(head);
  for (uint64_t left = length;;) {
    if (left == 0) {
      char extra;
      ORU_ASSIGN_OR_RETURN(size_t more, request.body(std::span<char>(&extra, 1)));
      if (more != 0) return fendral::errors::Newf("the request body has more than its {} bytes", length);
      return link.Write(held);
    }
    ORU_RETURN_IF_ERROR(link.Write(held));
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
    ORU_ASSIGN_OR_RETURN(size_t n, request.body(std::span<char>(buf.data(), want)));
    if (n == 0) return fendral::errors::Newf("the request body ended after {} of its {} bytes", length - left, length);
    held.assign(buf.data(), n);
    left -= n;
  }
}

// The request's head and its body, if any.
Error SendRequest(Link& link, const URL& u, const HttpRequest& request) {
  if (request.body && request.length) return SendSized(link, RequestHead(u, request), request);
  ORU_RETURN_IF_ERROR(link.Write(RequestHead(u, request)));
  return request.body ? SendChunked(link, request) : nullptr;
}

// The status text of an answer as messages show it: its control
// characters made visible.
std::string Visible(std::string_view text) {
  const std::string quoted = pkg::strutil::Quote(text);
  return quoted.substr(1, quoted.size() - 2);
}

// Asks the proxy at the other end of the link for a tunnel to target
// ("host:port"); on success the link leads to the target, and the result
// holds what the proxy sent after its answer: the target's first bytes.
Result<std::string> OpenTunnel(Link& link, const ProxyURL& proxy, const std::string& target,
                               std::string_view user_agent) {
  std::string request = fmt::format("CONNECT {0} HTTP/1.1\r\nHost: {0}\r\n", target);
  if (!user_agent.empty()) request += fmt::format("User-Agent: {}\r\n", user_agent);
  if (std::string authorization = ProxyAuthorization(proxy); !authorization.empty()) {
    request += "Proxy-Authorization: " + authorization + "\r\n";
  }
  if (Error err = link.Write(request + "\r\n")) {
    return fendral::errors::Newf("failed to write the HTTP request: {}", fendral::errors::TextOf(err));
  }
  std::string buf;
  auto answer = [&]() -> Result<HttpResponse> {
    ORU_ASSIGN_OR_RETURN(size_t end, ReadHead(link, &buf));
    ORU_ASSIGN_OR_RETURN(HttpResponse head, ParseHead(buf, end));
    buf.erase(0, end);
    return head;
  }();
  if (!answer.ok()) {
    return fendral::errors::Newf("reading server HTTP response: {}", fendral::errors::TextOf(answer.error()));
  }
  if (answer->status == 200) return buf;
  // The refusal in full, its body bounded as a head is; a body that cannot
  // be had leaves the status alone.
  std::string body;
  BodyOut out(&body, kMaxResponseHead);
  auto framing = FramingOf(*answer, "CONNECT");
  bool closed = false;
  if (!framing.ok() || ReadBody(link, std::move(buf), *framing, out, &closed)) {
    return fendral::errors::Newf("failed to do connect handshake, status code: {}", Visible(answer->status_text));
  }
  return fendral::errors::Newf("failed to do connect handshake, response: {}",
                               pkg::strutil::Quote(answer->head + body));
}

// Dials the host, or the proxy and through it a tunnel to the host.
Result<std::unique_ptr<Conn>> Connect(const pkg::context::Context& caller, const pkg::context::Context& bounded,
                                      const URL& u, const HttpOptions& options, const std::string& proxy) {
  std::string dial_host = u.host;
  int dial_port = u.port;
  if (!proxy.empty()) {
    size_t colon = proxy.rfind(':');
    dial_host = proxy.substr(0, colon);
    if (dial_host.size() > 1 && dial_host[0] == '[') dial_host = dial_host.substr(1, dial_host.size() - 2);
    dial_port = std::atoi(proxy.c_str() + colon + 1);
  }
  // Zero sets no limit of the dial's own: the exchange's deadline still holds.
  const Millis timeout = options.connect_timeout.count() > 0 ? options.connect_timeout : Millis(std::chrono::hours(24));
  auto conn = Conn::Dial(bounded, dial_host, dial_port, timeout);
  if (conn.ok()) return conn;
  if (caller.Done()) {
    return fendral::errors::Newf("cannot connect to {}:{}: {}", Bracketed(dial_host), dial_port,
                                 fendral::errors::TextOf(caller.Err()));
  }
  if (bounded.Done()) {
    return fendral::errors::Newf("cannot connect to {}:{}: timed out", Bracketed(dial_host), dial_port);
  }
  return conn.error();
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of the first header of that name, in any letter case; "" without one.
std::string HeaderValue(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (pkg::strutil::ToLower(key) == name) return value;
  }
  return "";
}

// Whether HttpDo follows this answer to the request rather than take it
// for the result: a redirect with somewhere to go that it may follow.
bool Follows(const HttpResponse& resp, const HttpRequest& request, const HttpOptions& options) {
  const bool resends = resp.status == 307 || resp.status == 308;
  return options.max_redirects > 0 && IsRedirect(resp.status) && !HeaderValue(resp.headers, "location").empty() &&
         !(resends && request.body && !request.rewind);
}

// "https://host" or "http://host:8080".
std::string OriginOf(const URL& u) { return u.scheme + "://" + HostShown(u); }

// An absolute path with its "." and ".." segments worked out: "/a/b/../c"
// gives "/a/c", "/a/." gives "/a/"; ".." never climbs above the root.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 1;
  for (;;) {
    const size_t slash = path.find('/', start);
    const bool last = slash == std::string_view::npos;
    std::string_view segment = path.substr(start, last ? std::string_view::npos : slash - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    }
    if (segment == "." || segment == "..") {
      if (last) kept.push_back("");
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (std::string_view segment : kept) out.append("/").append(segment);
  return out;
}

// The absolute address a Location header names, read against the address
// that answered: a whole address, "//host/path", "/path", "path", "?query".
std::string ResolveLocation(const URL& base, std::string location) {
  if (size_t hash = location.find('#'); hash != std::string::npos) location.erase(hash);
  const size_t colon = location.find(':');
  const bool has_scheme =
      colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(location[0])) &&
      std::all_of(location.begin(), location.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
  if (has_scheme) return location;
  if (location.starts_with("//")) return base.scheme + ":" + location;
  const std::string origin = OriginOf(base);
  const std::string base_path = base.request_uri.substr(0, base.request_uri.find('?'));
  if (location.empty()) return origin + base.request_uri;
  if (location[0] == '?') return origin + base_path + location;
  const size_t query_at = location.find('?');
  std::string path = location.substr(0, query_at);
  const std::string query = query_at == std::string::npos ? "" : location.substr(query_at);
  if (path.empty() || path[0] != '/') path = base_path.substr(0, base_path.rfind('/') + 1) + path;
  return origin + RemoveDotSegments(path) + query;
}

}  // namespace

Result<URL> ParseURL(const std::string& raw, AddressWriter writer) {
  const size_t sep = raw.find("://");
  // Every message names the address without its user information.
  const AddressAuthority read = ReadAuthority(raw, sep == std::string::npos ? 0 : sep + 3, writer);
  const std::string shown = pkg::strutil::Quote(read.shown);
  if (sep == std::string::npos) {
    return fendral::errors::Newf("the address {} does not start with http:// or https://", shown);
  }
  URL u;
  u.scheme = pkg::strutil::ToLower(raw.substr(0, sep));
  if (u.scheme != "http" && u.scheme != "https") {
    return fendral::errors::Newf("the address {} is neither http nor https", shown);
  }
  ORU_RETURN_IF_ERROR(RefuseUserInfo(read));
  const std::string& authority = read.host_port;
  u.request_uri = read.rest.empty() ? "/" : read.rest;
  if (size_t hash = u.request_uri.find('#'); hash != std::string::npos) u.request_uri.erase(hash);
  if (u.request_uri.empty() || u.request_uri[0] == '?') u.request_uri = "/" + u.request_uri;
  std::string port_text;
  bool has_port = false;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) {
      return fendral::errors::Newf("the address {} does not close its IPv6 host with \"]\"", shown);
    }
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') {
        return fendral::errors::Newf("the address {} has more than a port after its IPv6 host", shown);
      }
      port_text = authority.substr(close + 2);
      has_port = true;
    }
  } else {
    size_t colon = authority.find(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      port_text = authority.substr(colon + 1);
      has_port = true;
    }
  }
  if (u.host.empty()) return fendral::errors::Newf("the address {} names no host", shown);
  for (char c : u.host) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '%' || c == '\\') {
      return fendral::errors::Newf("the host of the address {} holds a blank, a control character, \"%\" or \"\\\"",
                                   shown);
    }
  }
  for (char c : u.request_uri) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      return fendral::errors::Newf("the path of the address {} holds a blank or a control character", shown);
    }
  }
  if (!has_port || port_text.empty()) {
    u.port = u.scheme == "https" ? 443 : 80;
    return u;
  }
  ORU_ASSIGN_OR_RETURN(u.port, ParsePort(port_text, shown));
  return u;
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = pkg::strutil::ToLower(host);
  if (h == "localhost" || h == "::1") return true;
  in_addr a4;
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

bool SameOrigin(const URL& a, const URL& b) {
  return a.scheme == b.scheme && pkg::strutil::ToLower(a.host) == pkg::strutil::ToLower(b.host) && a.port == b.port;
}

std::string RequestHead(const URL& u, const HttpRequest& request) {
  std::string head = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: oru\r\n",
                                 request.method.empty() ? "GET" : request.method, u.request_uri, HostShown(u));
  for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
  head += "Accept-Encoding: identity\r\nConnection: close\r\n";
  if (request.body && request.length) {
    head += fmt::format("Content-Length: {}\r\n", *request.length);
  } else if (request.body) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (!request.method.empty() && request.method != "GET") {
    head += "Content-Length: 0\r\n";
  }
  return head + "\r\n";
}

namespace {

// One exchange; `head_arrived` is told each answer's head before its body
// is read.
Result<HttpResponse> ExchangeOnce(const pkg::context::Context& ctx, const URL& u, const HttpRequest& request,
                                  const HttpOptions& options,
                                  const std::function<void(const HttpResponse&)>& head_arrived) {
  auto [bounded, cancel] = options.request_timeout.count() > 0 ? ctx.WithTimeout(options.request_timeout)
                                                                : ctx.WithCancel();
  struct Cancel {
    pkg::context::CancelFunc fn;
    ~Cancel() { fn(); }
  } cancel_at_end{cancel};

  std::optional<ProxyURL> proxy;
  if (options.use_env_proxy) {
    ORU_ASSIGN_OR_RETURN(proxy, ProxyFor(u));
  }
  ORU_ASSIGN_OR_RETURN(auto conn, Connect(ctx, bounded, u, options, proxy ? proxy->host : ""));
  Link link(*conn, ctx, bounded, options.idle_timeout);
  if (proxy) {
    ORU_ASSIGN_OR_RETURN(std::string first, OpenTunnel(link, *proxy, HostPort(u), ""));
    conn->Unread(std::move(first));
  }
  if (u.scheme == "https") ORU_RETURN_IF_ERROR(link.StartTLS(u.host));
  ORU_RETURN_IF_ERROR(SendRequest(link, u, request));

  std::string buf;
  ORU_ASSIGN_OR_RETURN(size_t head_end, ReadHead(link, &buf));
  ORU_ASSIGN_OR_RETURN(HttpResponse resp, ParseHead(buf, head_end));
  if (head_arrived) head_arrived(resp);
  if (options.read_body && !options.read_body(resp.status)) return resp;
  auto framing = FramingOf(resp, request.method);
  if (!framing.ok()) {
    resp.body_error = framing.error();
    return resp;
  }
  BodySink sink = options.body_sink ? options.body_sink(resp.status) : nullptr;
  const bool keeps_broken = !sink && options.keep_broken_body;
  BodyOut out = sink ? BodyOut(std::move(sink)) : BodyOut(&resp.body, options.max_body, options.cut_long_body);
  bool closed = false;
  if (Error err = ReadBody(link, buf.substr(head_end), *framing, out, &closed)) {
    if (keeps_broken) {
      resp.broken_off = HttpResponse::BrokenOff{
          .closed = closed,
          .length = framing->kind == Framing::kLength ? std::optional<uint64_t>(framing->length) : std::nullopt};
    } else {
      resp.body.clear();
    }
    resp.body_error = err;
  }
  resp.body_cut = out.cut();
  return resp;
}

}  // namespace

Result<HttpResponse> Exchange(const pkg::context::Context& ctx, const URL& u, const HttpRequest& request,
                              const HttpOptions& options) {
  return ExchangeOnce(ctx, u, request, options, options.on_head);
}

Result<HttpResponse> HttpDo(const pkg::context::Context& ctx, const std::string& url, const HttpRequest& request,
                            const HttpOptions& options) {
  ORU_ASSIGN_OR_RETURN(const URL asked, ParseURL(url, options.address_writer));
  if (options.require_tls && asked.scheme != "https" && !IsLoopbackHost(asked.host)) {
    return fendral::errors::Newf("{} {}: refusing plain http to a non-loopback host",
                                 pkg::strutil::ToUpper(request.method.empty() ? "GET" : request.method), url);
  }
  HttpRequest current = request;
  URL at = asked;
  std::string address = url;
  bool credentials = true;
  for (int followed = 0;; ++followed) {
    // "GET", "POST": the method as the failures name it.
    const std::string verb = pkg::strutil::ToUpper(current.method.empty() ? "GET" : current.method);
    auto failed = [&](const Error& err) {
      return fendral::errors::Newf("{} {}: {}", verb, address, fendral::errors::TextOf(err));
    };
    std::function<void(const HttpResponse&)> head_arrived;
    if (options.on_head) {
      head_arrived = [&](const HttpResponse& head) {
        if (!Follows(head, current, options)) options.on_head(head);
      };
    }
    auto resp = ExchangeOnce(ctx, at, current, options, head_arrived);
    if (!resp.ok()) return failed(resp.error());
    const std::string location = HeaderValue(resp->headers, "location");
    const bool resends = resp->status == 307 || resp->status == 308;
    if (!Follows(*resp, current, options)) {
      if (resp->body_error && !resp->broken_off) return failed(resp->body_error);
      return resp;
    }
    if (followed == options.max_redirects) {
      return failed(fendral::errors::Newf("gave up after {} redirects", options.max_redirects));
    }
    const std::string next_address = ResolveLocation(at, location);
    auto next = ParseURL(next_address, AddressWriter::kPeer);
    if (!next.ok()) {
      return failed(fendral::errors::Newf("cannot follow the redirect: {}", fendral::errors::TextOf(next.error())));
    }
    if (!resends) {
      if (current.method != "GET" && current.method != "HEAD" && !current.method.empty()) current.method = "GET";
      current.body = nullptr;
      current.rewind = nullptr;
    } else if (current.body) {
      current.rewind();
    }
    if (credentials && !SameOrigin(asked, *next)) {
      credentials = false;
      std::erase_if(current.headers, [](const auto& header) {
        const std::string name = pkg::strutil::ToLower(header.first);
        return name == "authorization" || name == "cookie";
      });
    }
    at = *next;
    address = next_address;
  }
}

Result<std::string> ConnectHandshake(const pkg::context::Context& ctx, Conn& conn, const ProxyURL& proxy,
                                     const std::string& target, std::string_view user_agent, Millis idle_timeout) {
  Link link(conn, ctx, ctx, idle_timeout);
  return OpenTunnel(link, proxy, target, user_agent);
}

HttpRequest TextBody(std::string method, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  auto offset = std::make_shared<size_t>(0);
  return HttpRequest{.method = std::move(method),
                     .body = [shared, offset](std::span<char> buf) -> Result<size_t> {
                       const size_t n = std::min(buf.size(), shared->size() - *offset);
                       std::copy_n(shared->data() + *offset, n, buf.data());
                       *offset += n;
                       return n;
                     },
                     .rewind = [offset] { *offset = 0; },
                     .length = shared->size()};
}

Result<HttpResponse> HttpGet(const pkg::context::Context& ctx, const std::string& url, const HttpOptions& options) {
  return HttpDo(ctx, url, HttpRequest{}, options);
}

}  // namespace pkg::netconn
