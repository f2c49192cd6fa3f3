// The CONNECT handshake with an HTTP proxy, for the channel's tunnels: the
// request written and the proxy's answer read over the tool's own
// connection, its head bounded, a refusal's body read by its framing.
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
#include "pkg/netconn/peer_text.h"
#include "pkg/netconn/proxy.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// The longest chunk size line taken, extensions included.
constexpr size_t kMaxChunkLine = 4096;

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
    return fendral::errors::Newf("the response does not start with an HTTP/1.x status line: {}", QuotedPeerText(line));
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
    resp.headers.emplace_back(std::string(header_line.substr(0, colon)), TrimBlanks(header_line.substr(colon + 1)));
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
    return fendral::errors::Newf("the response's Content-Length {} is not a number of bytes", QuotedPeerText(text));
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

// Where a body's bytes go: into a string of at most `max` bytes.
class BodyOut {
 public:
  BodyOut(std::string* body, size_t max) : body_(body), max_(max) {}

  // The bytes taken so far.
  uint64_t taken() const { return taken_; }
  // The most bytes that may still come.
  uint64_t room() const { return max_ - taken_; }
  // The most bytes that one piece of the body may announce.
  uint64_t announceable() const { return room(); }
  Error TooLarge() const { return fendral::errors::Newf("the response body is larger than {} bytes", max_); }

  Error Put(std::string_view piece) {
    if (piece.empty()) return nullptr;
    if (piece.size() > room()) return TooLarge();
    taken_ += piece.size();
    body_->append(piece);
    return nullptr;
  }

 private:
  std::string* body_ = nullptr;
  uint64_t max_;
  uint64_t taken_ = 0;
};

// The size of the chunk a size line announces, at most what `out` takes:
// hex digits, then optional blanks and extensions after ";".
Result<uint64_t> ParseChunkSize(std::string_view line, const BodyOut& out) {
  std::string_view digits = line.substr(0, line.find(';'));
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isxdigit)) {
    return fendral::errors::Newf("the chunk size line {} is not a hexadecimal number", QuotedPeerText(line));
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
    if (want == 0) return nullptr;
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
    buf.clear();
    ORU_ASSIGN_OR_RETURN(size_t n, link.Read(&buf, kReadingBody));
    if (n == 0) return nullptr;
  }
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

}  // namespace

Result<std::string> ConnectHandshake(const pkg::context::Context& ctx, Conn& conn, const ProxyURL& proxy,
                                     const std::string& target, std::string_view user_agent, Millis idle_timeout) {
  Link link(conn, ctx, ctx, idle_timeout);
  return OpenTunnel(link, proxy, target, user_agent);
}

}  // namespace pkg::netconn
