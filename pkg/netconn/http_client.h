// The tool's one HTTP/1.1 client, for the instance metadata service, the
// update check and download, function invocation and the known-hosts list,
// with libcurl doing the exchange and the answer read as libcurl read it
// (the status, the headers, interim heads and trailers by their origin;
// interim answers passed over, the answer read while the body is sent and
// a whole answer ending the exchange, transfer codings decoded or refused):
// plain TCP or TLS (the roots of server_roots.h, the host name verified
// against the certificate's subject alternative names), one request per
// connection, an optional proxy from the environment (an https one spoken
// to over TLS), a request body held in memory and sent with the head, or
// streamed from its source (with its length when that is known, in chunks
// otherwise). Every answer is bounded: the head, the body and the time.
// Redirects are followed only where the caller asks, their bodies unread.
// The tool's own reader remains only for the CONNECT handshake of the SDK's
// tunnels.
//
//   ORU_ASSIGN_OR_RETURN(auto resp, HttpGet(ctx, url, {.max_body = 4096}));
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/netconn/authority.h"

namespace pkg::netconn {

struct URL {
  std::string scheme;  // "http" or "https"
  std::string host;    // without brackets for IPv6
  int port = 0;
  std::string request_uri;  // path and query, at least "/"
};

// Parses an absolute http or https address, its authority as ReadAuthority
// (authority.h) reads what `writer` wrote. One with user information
// ("user:pw@") is refused; every refusal names the address without it.
fendral::errors::Result<URL> ParseURL(const std::string& raw, AddressWriter writer = AddressWriter::kPerson);

// Whether the host names the loopback interface ("localhost", 127.x, ::1).
bool IsLoopbackHost(const std::string& host);

// Whether credentials meant for one address may go to the other: the same
// scheme, host (in any letter case) and port.
bool SameOrigin(const URL& a, const URL& b);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Takes the next piece of an answer's body as it arrives; an error ends the
// reading and becomes the body's error.
using BodySink = std::function<fendral::errors::Error(std::string_view piece)>;

// The longest response head (status line and headers) taken.
inline constexpr size_t kMaxResponseHead = 64 * 1024;

// How long a peer asked for something by HTTP (a proxy asked for a tunnel,
// the instance metadata service asked for a token) may stay silent before
// it is taken for stalled: far longer than a busy peer takes to say
// anything (a proxy reaching a slow server, a service making a token),
// while a run that meets a stalled one still ends in seconds.
inline constexpr std::chrono::milliseconds kPeerSilence{13000};

struct HttpResponse;  // below

struct HttpOptions {
  // Connecting (the lookup, the dial, a proxy's tunnel and the TLS
  // handshake) gives up after this long; zero sets no limit of its own.
  std::chrono::milliseconds connect_timeout{10000};
  // The whole exchange ends after this long, or earlier when the context
  // ends; zero leaves only the context.
  std::chrono::milliseconds request_timeout{0};
  // Each wait for the peer once connected (the TLS handshake, room to send,
  // the next bytes of the answer) ends after this long: a peer silent for
  // so long is taken for stalled, while one that keeps answering is read to
  // the end. Zero sets no such bound.
  std::chrono::milliseconds idle_timeout{0};
  // Tunnel https through HTTPS_PROXY/https_proxy unless NO_PROXY exempts
  // the host; loopback hosts are never proxied.
  bool use_env_proxy = false;
  // Refuse plain http to the address asked for, except to a loopback host.
  bool require_tls = false;
  // Who wrote the address asked for (a Location is always the peer's).
  AddressWriter address_writer = AddressWriter::kPerson;
  // How many redirects (301, 302, 303, 307, 308 with a Location) are
  // followed; one more is an error. A 301, 302 or 303 turns the request
  // into a GET without a body; a 307 or 308 sends it again as it was, or,
  // when its body cannot be rewound, is the answer itself. The credential
  // headers (Authorization, Cookie) go only to the scheme, host and port
  // asked for: once a redirect leads elsewhere, they are left off for the
  // rest of the way.
  int max_redirects = 0;
  // The most body bytes taken; a longer body is an error.
  size_t max_body = size_t{16} << 20;
  // A longer body that goes to `body` is cut instead: its first max_body
  // bytes are kept, a secret of the run that they end inside hidden
  // (pkg::logutil::HideCutSecret), `body_cut` is set and the rest is left
  // unread.
  bool cut_long_body = false;
  // A body that goes to `body` and cannot be read whole (the connection
  // closes before its end or fails, a chunk is malformed, a coded stream
  // does not end, a wait runs out) is kept as far as it arrived: the answer
  // is the result, with `body_error` and `broken_off` set, rather than the
  // error. An answer the tool refuses (two lengths, a body past max_body)
  // is never kept so.
  bool keep_broken_body = false;
  // Whether the body of an answer with this status is read; null reads all.
  std::function<bool(int status)> read_body;
  // Where the body of an answer with this status goes instead of `body`:
  // each piece as it arrives, with no bound on the whole (the time still
  // holds), for a body the caller passes on rather than keeps. Null, or a
  // null sink for the status: the body goes to `body`, bounded by max_body.
  // A redirect that is followed is not asked about: its body is not read.
  std::function<BodySink(int status)> body_sink;
  // Shown the head of the answer that is the result (status, status text
  // and headers; no body yet) as soon as it has arrived, before its body is
  // read, however the body then ends. A redirect that is followed is not
  // the result and is not shown.
  std::function<void(const HttpResponse& head)> on_head;
};

// A request beyond a plain GET.
//   text: the body held in memory, sent with the head as one write where
//     it fits (`body`, `rewind` and `length` then give the same text).
//   body: fills the buffer with the next part of the body and gives its
//     length, 0 at the end; sent as it comes, never held whole. Null sends
//     no body (a POST then says Content-Length: 0).
//   rewind: starts the body again from its beginning, for a redirect that
//     sends it again; null when the body's source is read only once.
//   length: the body's size when it is known before it is sent: the body
//     goes with that Content-Length, and must give exactly so many bytes
//     (a source that gives fewer or more is an error, found before the
//     last byte is sent, so the peer never has a whole request of another
//     body). Without it the body goes in chunks.
struct HttpRequest {
  std::string method = "GET";
  HttpHeaders headers;
  std::shared_ptr<const std::string> text;
  std::function<fendral::errors::Result<size_t>(std::span<char>)> body;
  std::function<void()> rewind;
  std::optional<uint64_t> length;
};

// A request whose body is `text`: sent with its length, and again from its
// start after a redirect that resends it.
HttpRequest TextBody(std::string method, std::string text);

struct HttpResponse {
  int status = 0;
  // The status line's text after the version: "404 Not Found".
  std::string status_text;
  // The status line as received, the header lines ("Name: value" each)
  // and the blank line.
  std::string head;
  // The header lines, without the status line and the blank line.
  std::string header;
  HttpHeaders headers;
  // The trailers that followed a chunked body.
  HttpHeaders trailers;
  // Empty when the options' body_sink took the body.
  std::string body;
  // The body was longer than max_body and holds its first max_body bytes
  // (only with the options' cut_long_body).
  bool body_cut = false;
  // Exchange only, or with the options' keep_broken_body: why the body
  // could not be read whole, after the head arrived (the sink's own error
  // among them); `body` is then empty, unless `broken_off` is set.
  fendral::errors::Error body_error;
  // With the options' keep_broken_body, how a body that went to `body`
  // broke off; `body` holds what arrived of it.
  struct BrokenOff {
    // The connection closed before the body's end (rather than failing).
    bool closed = false;
    // The length the head announced, when it gave one.
    std::optional<uint64_t> length;
  };
  std::optional<BrokenOff> broken_off;
};

// The request's head as the client sends it, blank line included.
std::string RequestHead(const URL& url, const HttpRequest& request);

// One exchange with the address. Failures before the head arrived are the
// result's error, read like "cannot connect to 127.0.0.1:1: connection
// refused" or "timed out waiting for the response head"; a body that cannot
// be read whole is the response's body_error.
fendral::errors::Result<HttpResponse> Exchange(const pkg::context::Context& ctx, const URL& url,
                                               const HttpRequest& request, const HttpOptions& options);

// Sends the request and reads the whole answer, following redirects as the
// options say; any failure, the body's included (unless the options keep a
// broken body), reads like `GET <url>: <cause>`, with the method and
// address of the request that failed.
fendral::errors::Result<HttpResponse> HttpDo(const pkg::context::Context& ctx, const std::string& url,
                                             const HttpRequest& request, const HttpOptions& options);
fendral::errors::Result<HttpResponse> HttpGet(const pkg::context::Context& ctx, const std::string& url,
                                              const HttpOptions& options);

struct ProxyURL;  // proxy.h
class Conn;       // conn.h

// The CONNECT handshake with the proxy at the other end of `conn`: asks for
// a tunnel to target ("host:port"), with the proxy's Basic authorisation and
// a User-Agent header unless `user_agent` is empty, and reads the answer
// while the context lives, its head bounded as every answer's is; with
// `idle_timeout` set a proxy silent for that long ends it too, with the
// context's deadline error ("context deadline exceeded"). A granted
// tunnel gives what the proxy sent after its answer (the target's first
// bytes, for the caller to read first). A refusal reads like "failed to do
// connect handshake, response: \"HTTP/1.1 407 ...\"", the whole answer
// quoted, or "failed to do connect handshake, status code: 407 ..." when its
// body cannot be had; a failure to ask or to read the answer like "failed to
// write the HTTP request: ..." and "reading server HTTP response: ...".
fendral::errors::Result<std::string> ConnectHandshake(const pkg::context::Context& ctx, Conn& conn,
                                                      const ProxyURL& proxy, const std::string& target,
                                                      std::string_view user_agent,
                                                      std::chrono::milliseconds idle_timeout = {});

}  // namespace pkg::netconn
