#include "pkg/netconn/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/chain_verifier.h"
#include "pkg/netconn/conn.h"
#include "pkg/netconn/curl_failure.h"
#include "pkg/netconn/lookup.h"
#include "pkg/netconn/peer_text.h"
#include "pkg/netconn/proxy.h"
#include "pkg/netconn/server_roots.h"
#include "pkg/netconn/transfer_codings.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using Clock = pkg::context::Clock;
using Millis = std::chrono::milliseconds;

std::string Bracketed(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

// The URL's host and port as a tunnel and the proxy rule name them.
std::string HostPort(const URL& u) { return JoinHostPort(u.host, std::to_string(u.port)); }

// The host as a Host header and an address show it: the port only when it
// is not the scheme's own.
std::string HostShown(const URL& u) {
  const bool default_port = (u.scheme == "https" && u.port == 443) || (u.scheme == "http" && u.port == 80);
  return default_port ? Bracketed(u.host) : HostPort(u);
}

std::string AddressOf(const URL& u) { return u.scheme + "://" + HostShown(u) + u.request_uri; }

// libcurl is set up once per process, by the first exchange: a run that
// makes none never pays for it.
void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct FreeSlist {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, FreeSlist>;

void Append(Slist& list, const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); }

// The header lines the request carries after those libcurl writes itself
// (the request line, Host, User-Agent and the body's framing): the caller's
// in their order, then the tool's own. A body goes unencoded, and each
// exchange has a connection of its own.
std::vector<std::string> HeaderLines(const HttpRequest& request) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers) lines.push_back(name + ": " + value);
  lines.emplace_back("Accept-Encoding: identity");
  lines.emplace_back("Connection: close");
  return lines;
}

// Headers libcurl would add of its own that the tool does not send: a body
// is sent at once rather than after a "100 Continue" (an answer that comes
// while it is sent is read all the same), and it has no type of its own.
constexpr const char* kLeftOut[] = {"Accept:", "Expect:", "Content-Type:"};

// The value of the first header of that name, in any letter case; "" without one.
std::string HeaderValue(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (pkg::strutil::ToLower(key) == name) return value;
  }
  return "";
}

struct Answer {
  HttpResponse resp;
  // Where a redirect leads, read against the address that answered.
  std::string redirect_to;
};

// Where a redirect's Location leads from `base`, read by libcurl's URL
// parser as libcurl reads a Location it does not follow: one it cannot
// parse stays as it is.
std::string RedirectTarget(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
  char* out = nullptr;
  if (!u ||
      curl_url_set(u.get(), CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) {
    return location;
  }
  std::string target = out;
  curl_free(out);
  return target;
}

// One header of libcurl's header store, as the tool keeps it.
void AddHeader(HttpHeaders& to, const curl_header* h) { to.emplace_back(h->name, h->value); }

// "Name: value" lines, each ended by CRLF.
std::string HeaderText(const HttpHeaders& headers) {
  std::string text;
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  return text;
}

// Whether libcurl takes a head of this status for an interim one and reads
// another after it: every 1xx but 101, which is the final answer when the
// request asked for no protocol switch.
bool IsInterim(long status) { return status / 100 == 1 && status != 101; }

// One exchange through libcurl, driven by its multi interface so that the
// caller's context, the exchange's own limit and the bound on the peer's
// silence are looked at while it runs. The answer is read as libcurl read
// it: the status from its response code, the headers, interim heads and
// trailers from its header store by their origin; the header callback only
// bounds the head's size and marks where a head ends. The tool's rules sit
// in the callbacks: the body's transfer codings undone where it can tell a
// stream that broke off, the body bounded or handed on as it arrives, a
// sized body held to its length, and an answer that is whole ending the
// exchange, however much of the request body is left.
class Exchanger {
 public:
  Exchanger(const pkg::context::Context& caller, const URL& u, const HttpRequest& request, const HttpOptions& options,
            const std::function<void(const HttpResponse&)>& head_arrived,
            const std::function<bool(const HttpResponse&)>& skip_body)
      : caller_(caller),
        url_(u),
        request_(request),
        options_(options),
        head_arrived_(head_arrived),
        skip_body_(skip_body) {}

  Result<Answer> Run();

 private:
  using Phase = CurlPhase;

  static size_t OnHeader(char* data, size_t size, size_t n, void* self) {
    return static_cast<Exchanger*>(self)->Header(std::string_view(data, size * n)) ? size * n : 0;
  }
  static size_t OnBody(char* data, size_t size, size_t n, void* self) {
    return static_cast<Exchanger*>(self)->Body(std::string_view(data, size * n)) ? size * n : 0;
  }
  static size_t OnRead(char* buf, size_t size, size_t n, void* self) {
    return static_cast<Exchanger*>(self)->Read(std::span<char>(buf, size * n));
  }
  static int OnPrereq(void* self, char*, char*, int, int) {
    auto* x = static_cast<Exchanger*>(self);
    x->connected_ = true;
    // A body held in memory goes with the head.
    if (x->request_.text) x->upload_done_ = true;
    x->Touch();
    return CURL_PREREQFUNC_OK;
  }
  static CURLcode OnTLSContext(CURL*, void* tls, void* self) {
    // The server's certificate must lead to the tool's roots and name the
    // host dialed over it: the proxy's, until the proxy has granted the
    // tunnel, then the address's own. A mismatch is a verification failure
    // with its reason.
    auto* x = static_cast<Exchanger*>(self);
    auto* ctx = static_cast<SSL_CTX*>(tls);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    ExpectServerName(SSL_CTX_get0_param(ctx), x->ProxyHandshake() ? x->proxy_host_ : x->url_.host);
    if (x->roots_.verifier) {
      x->roots_.verifier->Trust(ctx);
    } else {
      SSL_CTX_set_default_verify_paths(ctx);
    }
    // The session's secrets are written nowhere, whatever the environment
    // asks of the library.
    SSL_CTX_set_keylog_callback(ctx, nullptr);
    return CURLE_OK;
  }

  // The sockets libcurl dials with, while they are open: one that has a
  // peer tells a dial that went through from one still going on. libcurl
  // closes them before it tells how the exchange ended, so a socket that
  // had its peer when it closed is remembered.
  static bool HasPeer(curl_socket_t fd) {
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0;
  }
  static int OnSocket(void* self, curl_socket_t fd, curlsocktype) {
    static_cast<Exchanger*>(self)->sockets_.push_back(fd);
    return CURL_SOCKOPT_OK;
  }
  static int OnCloseSocket(void* self, curl_socket_t fd) {
    auto* x = static_cast<Exchanger*>(self);
    if (HasPeer(fd)) x->reached_ = true;
    std::erase(x->sockets_, fd);
    return ::close(fd);
  }
  bool Reached() const { return reached_ || std::any_of(sockets_.begin(), sockets_.end(), HasPeer); }
  // Whether the TLS handshake going on is the one with an https proxy.
  bool ProxyHandshake() const { return proxy_ && proxy_->scheme == "https" && !tunnel_answered_; }

  void Touch() { last_activity_ = Clock::now(); }
  bool Header(std::string_view line);
  bool HeadEnded();
  bool Body(std::string_view piece);
  Error Deliver(std::string_view decoded);
  size_t Read(std::span<char> buf);
  bool AnswerWhole(CURL* easy, CURLM* multi) const;
  Error Resolve(CURL* easy, Slist& resolved, const std::string& host, int port, Clock::time_point until);
  Error Ended(Phase phase) const;
  Phase PhaseNow() const;
  Error CauseOf(CURL* easy, CURLcode code) const;
  Error TooLarge() const {
    return fendral::errors::Newf("the response body is larger than {} bytes", options_.max_body);
  }
  // A refusal the tool makes of the answer: the exchange fails, whatever
  // the caller asked to keep of a body that breaks off.
  bool Refuse(Error err) {
    stop_ = std::move(err);
    refused_ = true;
    return false;
  }

  const pkg::context::Context& caller_;
  const URL& url_;
  const HttpRequest& request_;
  const HttpOptions& options_;
  const std::function<void(const HttpResponse&)>& head_arrived_;
  const std::function<bool(const HttpResponse&)>& skip_body_;

  CURL* easy_ = nullptr;
  std::optional<ProxyURL> proxy_;
  std::string proxy_host_;
  ChosenRoots roots_;
  // The host and port dialed: the proxy's, or the address's own.
  std::string dialed_;
  Clock::time_point last_activity_ = Clock::now();
  bool connected_ = false;
  std::vector<curl_socket_t> sockets_;
  bool reached_ = false;
  // The head being read: its status line, and the bytes of every head so
  // far, the interim ones' and the trailers included. How many interim
  // headers libcurl's store held when the last interim head ended: those of
  // a 101, the final answer, come after them.
  std::string status_line_;
  size_t head_bytes_ = 0;
  size_t interim_headers_ = 0;
  HttpResponse resp_;
  // The proxy's answer to the tunnel's request: its head, once whole, and
  // whether it granted the tunnel.
  std::string tunnel_head_;
  bool tunnel_answered_ = false;
  bool tunnel_granted_ = false;
  bool in_head_ = false;
  bool head_done_ = false;
  std::optional<uint64_t> length_;
  bool chunked_ = false;
  TransferDecoding decoding_{""};
  BodySink sink_;
  // The body's bytes as they arrived, before its codings are undone.
  uint64_t taken_ = 0;
  // Why the exchange was stopped early by the tool, or that it ended where
  // the caller asked (no body wanted, a long body cut), or with a whole
  // answer while the request body was still being sent.
  Error stop_;
  bool refused_ = false;
  bool ended_as_asked_ = false;
  bool answer_whole_ = false;
  // The request body: how much of it went, whether its source has ended.
  uint64_t sent_ = 0;
  bool upload_done_ = false;
};

bool Exchanger::Header(std::string_view line) {
  Touch();
  const bool blank = line == "\r\n" || line == "\n";
  if (!connected_) {
    // The proxy's answer to the tunnel's request, before the exchange.
    if (tunnel_head_.size() + line.size() > kMaxResponseHead) {
      stop_ = fendral::errors::Newf("reading server HTTP response: the response headers are longer than {} bytes",
                                    kMaxResponseHead);
      return false;
    }
    tunnel_head_.append(line);
    if (blank) {
      tunnel_answered_ = true;
      long code = 0;
      curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &code);
      tunnel_granted_ = code / 100 == 2;
    }
    return true;
  }
  // Interim heads and trailers count too: a peer that sends them without
  // end is bounded as one long head is.
  if (head_bytes_ + line.size() > kMaxResponseHead) {
    return Refuse(fendral::errors::Newf("the response headers are longer than {} bytes", kMaxResponseHead));
  }
  head_bytes_ += line.size();
  // After the final head, what libcurl hands here are the trailers.
  if (head_done_) return true;
  if (!in_head_) {
    in_head_ = true;
    status_line_ = TrimBlanks(line);
    return true;
  }
  if (!blank) return true;
  in_head_ = false;
  return HeadEnded();
}

// A whole head has arrived: an interim one is passed over, the final one
// read from libcurl and shown.
bool Exchanger::HeadEnded() {
  CURL* easy = easy_;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  size_t interim = 0;
  HttpHeaders headers;
  for (curl_header* h = nullptr; (h = curl_easy_nextheader(easy, CURLH_1XX, -1, h)) != nullptr; ++interim) {
    if (!IsInterim(status) && interim >= interim_headers_) AddHeader(headers, h);
  }
  if (IsInterim(status)) {
    interim_headers_ = interim;
    return true;
  }
  head_done_ = true;
  for (curl_header* h = nullptr; (h = curl_easy_nextheader(easy, CURLH_HEADER, -1, h)) != nullptr;) {
    AddHeader(headers, h);
  }
  resp_.status = static_cast<int>(status);
  // The status line's text after the version: libcurl keeps no reason.
  const size_t after_version = status_line_.find(' ');
  resp_.status_text =
      after_version == std::string::npos ? std::to_string(status) : TrimBlanks(status_line_.substr(after_version + 1));
  resp_.headers = std::move(headers);
  resp_.header = HeaderText(resp_.headers);
  resp_.head = status_line_ + "\r\n" + resp_.header + "\r\n";
  std::string codings;
  for (const auto& [name, value] : resp_.headers) {
    const std::string lower = pkg::strutil::ToLower(name);
    if (lower == "transfer-encoding") codings += (codings.empty() ? "" : ", ") + value;
    if (lower != "content-length" || value.empty() || !std::all_of(value.begin(), value.end(), ::isdigit)) continue;
    // A length past what 64 bits hold announces more than any bound.
    const uint64_t n = value.size() > 19 ? UINT64_MAX : std::stoull(value);
    if (length_ && *length_ != n) {
      return Refuse(fendral::errors::Newf("the response gives two different lengths, {} and {} bytes", *length_, n));
    }
    length_ = n;
  }
  chunked_ = !codings.empty();
  if (chunked_) length_.reset();
  decoding_ = TransferDecoding(codings);
  if (head_arrived_) head_arrived_(resp_);
  if ((skip_body_ && skip_body_(resp_)) || (options_.read_body && !options_.read_body(resp_.status))) {
    ended_as_asked_ = true;
    return false;
  }
  sink_ = options_.body_sink ? options_.body_sink(resp_.status) : nullptr;
  if (!sink_ && !options_.cut_long_body && length_ && *length_ > options_.max_body) return Refuse(TooLarge());
  return true;
}

bool Exchanger::Body(std::string_view piece) {
  Touch();
  taken_ += piece.size();
  Error err = decoding_.Write(piece, [this](std::string_view decoded) { return Deliver(decoded); });
  if (!err) return true;
  if (!ended_as_asked_ && !stop_) stop_ = std::move(err);
  return false;
}

// The next piece of the decoded body: to the sink, or to the body within
// its bound.
Error Exchanger::Deliver(std::string_view decoded) {
  if (sink_) return sink_(decoded);
  const size_t room = options_.max_body - resp_.body.size();
  if (decoded.size() <= room) {
    resp_.body.append(decoded);
    return nullptr;
  }
  if (!options_.cut_long_body) {
    Refuse(TooLarge());
    return stop_;
  }
  resp_.body.append(decoded.substr(0, room));
  resp_.body_cut = true;
  pkg::logutil::HideCutSecret(&resp_.body);
  ended_as_asked_ = true;
  return fendral::errors::Plain("the body is cut");
}

// The next piece of the request body. A body of a known length must give
// exactly that many bytes: its last piece goes only once the source shows
// it has no more, so the peer never has a whole request of another body.
size_t Exchanger::Read(std::span<char> buf) {
  Touch();
  auto fail = [&](Error err) {
    stop_ = std::move(err);
    return size_t{CURL_READFUNC_ABORT};
  };
  if (!request_.length) {
    auto n = request_.body(buf);
    if (!n.ok()) return fail(n.error());
    if (*n == 0) upload_done_ = true;
    sent_ += *n;
    return *n;
  }
  const uint64_t length = *request_.length;
  const uint64_t left = length - sent_;
  if (left == 0) return 0;
  auto n = request_.body(buf.first(static_cast<size_t>(std::min<uint64_t>(left, buf.size()))));
  if (!n.ok()) return fail(n.error());
  if (*n == 0) return fail(fendral::errors::Newf("the request body ended after {} of its {} bytes", sent_, length));
  sent_ += *n;
  if (sent_ == length) {
    char extra;
    auto more = request_.body(std::span<char>(&extra, 1));
    if (!more.ok()) return fail(more.error());
    if (*more != 0) return fail(fendral::errors::Newf("the request body has more than its {} bytes", length));
    upload_done_ = true;
  }
  return *n;
}

// Whether the final answer has arrived whole, as libcurl reads it: the
// length its head gave taken, or, for chunks, libcurl no longer reading the
// connection while the peer has not ended it (had it, the chunks may have
// broken off, and libcurl says which once the exchange ends).
bool Exchanger::AnswerWhole(CURL* easy, CURLM* multi) const {
  if (!head_done_ || ended_as_asked_ || stop_) return false;
  curl_off_t length = -1, got = 0;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
  if (!chunked_) return length >= 0 && got >= length;
  if (multi == nullptr || sockets_.empty()) return false;
  fd_set reads, writes, errors;
  FD_ZERO(&reads);
  FD_ZERO(&writes);
  FD_ZERO(&errors);
  int most = -1;
  if (curl_multi_fdset(multi, &reads, &writes, &errors, &most) != CURLM_OK || most < 0) return false;
  for (curl_socket_t fd : sockets_) {
    if (fd >= FD_SETSIZE || FD_ISSET(fd, &reads)) return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
  }
  curl_tlssessioninfo* tls = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls != nullptr &&
      tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals != nullptr &&
      (SSL_get_shutdown(static_cast<SSL*>(tls->internals)) & SSL_RECEIVED_SHUTDOWN) != 0) {
    return false;
  }
  return true;
}

// Looks the host up by the tool's one lookup and hands libcurl its
// addresses, so that libcurl itself resolves nothing.
Error Exchanger::Resolve(CURL* easy, Slist& resolved, const std::string& host, int port, Clock::time_point until) {
  if (IsIPAddress(host)) return nullptr;
  auto found = LookupHost(caller_, host, std::to_string(port), {.until = until});
  if (!found.ok()) {
    if (caller_.Done()) {
      return fendral::errors::Newf("cannot connect to {}: {}", dialed_, fendral::errors::TextOf(caller_.Err()));
    }
    if (Clock::now() >= until) return fendral::errors::Newf("cannot connect to {}: timed out", dialed_);
    return found.error();
  }
  std::string entry = fmt::format("{}:{}:", host, port);
  bool first = true;
  for (const addrinfo* a = found->get(); a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    } else if (a->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    entry += (first ? "" : ",") + (a->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text));
    first = false;
  }
  // An entry without addresses would leave the lookup to libcurl.
  if (first) return fendral::errors::Newf("cannot connect to {}: its address is not known", dialed_);
  Append(resolved, entry);
  curl_easy_setopt(easy, CURLOPT_RESOLVE, resolved.get());
  return nullptr;
}

Exchanger::Phase Exchanger::PhaseNow() const {
  if (head_done_) return Phase::kBody;
  if (connected_) return upload_done_ || !request_.body ? Phase::kWaiting : Phase::kSending;
  if (!Reached()) return Phase::kConnecting;
  if (proxy_ && !tunnel_granted_) return Phase::kTunnel;
  return url_.scheme == "https" ? Phase::kHandshake : Phase::kConnecting;
}

// Why a wait ended early: the caller's context, or the exchange's own limit
// or silence bound, named by what was going on.
Error Exchanger::Ended(Phase phase) const {
  if (!caller_.Done()) return CurlFailureCause({.code = CURLE_OPERATION_TIMEDOUT, .phase = phase, .remote = dialed_});
  if (phase == Phase::kConnecting) {
    return fendral::errors::Newf("cannot connect to {}: {}", dialed_, fendral::errors::TextOf(caller_.Err()));
  }
  return caller_.Err();
}

// The tool's words for how libcurl ended the exchange.
Error Exchanger::CauseOf(CURL* easy, CURLcode code) const {
  if (code == CURLE_OK) return nullptr;
  if (code == CURLE_OPERATION_TIMEDOUT) return Ended(PhaseNow());
  CurlFailure failure{.code = code,
                      .phase = PhaseNow(),
                      .remote = dialed_,
                      .host = url_.host,
                      .head_begun = in_head_,
                      .head_done = head_done_,
                      .chunked = chunked_,
                      .length = length_,
                      .taken = taken_};
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &failure.os_errno);
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &failure.verify_result);
  if (ProxyHandshake()) {
    // The handshake with an https proxy, before the tunnel.
    failure.host = proxy_host_;
    failure.tls = true;
    curl_easy_getinfo(easy, CURLINFO_PROXY_SSL_VERIFYRESULT, &failure.verify_result);
  }
  // The proxy's before the tunnel is granted, the address's own after.
  char* ip = nullptr;
  long port = 0;
  if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr && ip[0] != '\0' &&
      curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) {
    failure.remote = JoinHostPort(ip, std::to_string(port));
  }
  failure.tls =
      failure.tls || (url_.scheme == "https" && failure.phase != Phase::kConnecting && failure.phase != Phase::kTunnel);
  if (proxy_ && tunnel_answered_ && !tunnel_granted_) failure.refusal = tunnel_head_;
  return CurlFailureCause(failure);
}

Result<Answer> Exchanger::Run() {
  InitCurl();
  const auto start = Clock::now();
  const auto deadline =
      options_.request_timeout.count() > 0 ? start + options_.request_timeout : Clock::time_point::max();
  // Zero sets no limit of the dial's own: the exchange's deadline still holds.
  const Millis connect_timeout =
      options_.connect_timeout.count() > 0 ? options_.connect_timeout : Millis(std::chrono::hours(24));
  const auto connect_until = std::min(deadline, start + connect_timeout);

  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return fendral::errors::Plain("cannot set up an HTTP exchange");
  CURL* e = easy.get();
  easy_ = e;
  Slist headers, proxy_headers, resolved;

  // The proxy of an https address from the environment, by the tool's one
  // rule; none for http (plain requests go to the metadata service and
  // loopback only), and libcurl never reads the environment itself.
  if (options_.use_env_proxy && url_.scheme == "https") {
    ORU_ASSIGN_OR_RETURN(proxy_, ProxyForAddress(HostPort(url_)));
  }
  dialed_ = proxy_ ? proxy_->host : HostPort(url_);
  // Every TLS connection trusts the roots of the tool's one rule.
  if (url_.scheme == "https" || (proxy_ && proxy_->scheme == "https")) {
    roots_ = ChooseServerRoots("");
    if (roots_.error) return roots_.error;
  }
  if (proxy_) {
    auto [proxy_host, proxy_port] = SplitHostPort(proxy_->host);
    proxy_host_ = proxy_host;
    ORU_RETURN_IF_ERROR(Resolve(e, resolved, proxy_host, std::atoi(proxy_port.c_str()), connect_until));
    // An https proxy is spoken to over TLS, its tunnel's request and
    // authorisation included.
    curl_easy_setopt(e, CURLOPT_PROXY, (proxy_->scheme + "://" + proxy_->host).c_str());
    curl_easy_setopt(e, CURLOPT_PROXYTYPE,
                     static_cast<long>(proxy_->scheme == "https" ? CURLPROXY_HTTPS : CURLPROXY_HTTP));
    curl_easy_setopt(e, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
    // The tool's rule has already exempted what NO_PROXY names: libcurl's
    // own reading of it (no_proxy first) has no say.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 0L);
    curl_easy_setopt(e, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    if (std::string authorization = ProxyAuthorization(*proxy_); !authorization.empty()) {
      Append(proxy_headers, "Proxy-Authorization: " + authorization);
    }
    Append(proxy_headers, "Proxy-Connection:");
    Append(proxy_headers, "User-Agent:");
    curl_easy_setopt(e, CURLOPT_PROXYHEADER, proxy_headers.get());
  } else {
    ORU_RETURN_IF_ERROR(Resolve(e, resolved, url_.host, url_.port, connect_until));
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  }

  const std::string address = AddressOf(url_);
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "oru");
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // The chain and the host are checked in the handshake itself, against
  // the tool's roots (OnTLSContext): libcurl's own checks would add the
  // library's default roots to them and take a host from the subject's
  // common name.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Exchanger::OnTLSContext);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchanger::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  // The body comes out of its chunks as it arrived: its transfer codings
  // are undone here, where a coded stream that breaks off is known.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchanger::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Exchanger::OnSocket);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Exchanger::OnCloseSocket);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Exchanger::OnPrereq);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  for (const std::string& line : HeaderLines(request_)) Append(headers, line);
  for (const char* line : kLeftOut) Append(headers, line);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  const std::string method = request_.method.empty() ? "GET" : request_.method;
  if (request_.text) {
    // A body held in memory goes with the head, as one write where it fits.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.text->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.text->data());
  } else if (request_.body) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &Exchanger::OnRead);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 64L * 1024);
    // Without a length the body goes in chunks.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     request_.length ? static_cast<curl_off_t>(*request_.length) : curl_off_t{-1});
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  }
  if (method != "GET" && method != "HEAD" && method != "POST") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!multi) return fendral::errors::Plain("cannot set up an HTTP exchange");
  curl_multi_add_handle(multi.get(), e);
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    if (running == 0) {
      int left = 0;
      CURLMsg* msg = curl_multi_info_read(multi.get(), &left);
      code = msg != nullptr ? msg->data.result : CURLE_OK;
      break;
    }
    // A whole final answer ends the exchange: the rest of the request body
    // is not sent.
    if (AnswerWhole(e, multi.get())) {
      answer_whole_ = true;
      break;
    }
    const auto now = Clock::now();
    const bool silent = options_.idle_timeout.count() > 0 && now - last_activity_ >= options_.idle_timeout;
    if (caller_.Done() || now >= deadline || silent) {
      stop_ = Ended(PhaseNow());
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Woken by the peer, or in time to look at the bounds again.
    auto wait = std::min<Clock::duration>(deadline - now, Millis(50));
    if (options_.idle_timeout.count() > 0) wait = std::min(wait, last_activity_ + options_.idle_timeout - now);
    const int wait_ms = static_cast<int>(std::chrono::duration_cast<Millis>(wait).count()) + 1;
    curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
  }
  Answer answer;
  if (char* to = nullptr; curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &to) == CURLE_OK && to != nullptr) {
    answer.redirect_to = to;
  } else if (head_done_ && resp_.status / 100 == 3) {
    // libcurl reads a Location once the exchange has ended as it expects;
    // one whose body was left unread is read as it would read it.
    if (std::string location = HeaderValue(resp_.headers, "location"); !location.empty()) {
      answer.redirect_to = RedirectTarget(address, location);
    }
  }
  // An answer that arrived whole before a send failed is the answer.
  if (code == CURLE_SEND_ERROR && AnswerWhole(e, nullptr)) answer_whole_ = true;
  Error err = answer_whole_ || ended_as_asked_ ? nullptr : stop_ ? stop_ : CauseOf(e, code);
  // A coded body whose stream did not end broke off, however its chunks ended.
  if (!err && head_done_ && !ended_as_asked_) err = decoding_.Finish();
  for (curl_header* h = nullptr; head_done_ && (h = curl_easy_nextheader(e, CURLH_TRAILER, -1, h)) != nullptr;) {
    AddHeader(resp_.trailers, h);
  }
  curl_multi_remove_handle(multi.get(), e);
  if (!head_done_) {
    if (err) return err;
    return fendral::errors::Plain("the connection closed before the response headers ended");
  }
  answer.resp = std::move(resp_);
  if (!err) return answer;
  if (!sink_ && options_.keep_broken_body && !refused_) {
    answer.resp.broken_off = HttpResponse::BrokenOff{
        .closed = !stop_ && (code == CURLE_PARTIAL_FILE || code == CURLE_GOT_NOTHING), .length = length_};
  } else {
    answer.resp.body.clear();
  }
  answer.resp.body_error = err;
  return answer;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether HttpDo follows this answer to the request rather than take it
// for the result: a redirect with somewhere to go that it may follow.
bool Follows(const HttpResponse& resp, const HttpRequest& request, const HttpOptions& options) {
  const bool resends = resp.status == 307 || resp.status == 308;
  return options.max_redirects > 0 && IsRedirect(resp.status) && !HeaderValue(resp.headers, "location").empty() &&
         !(resends && request.body && !request.rewind);
}

// One exchange; `skip_body` says of a head whether its body is left unread
// (a redirect that is followed).
Result<Answer> ExchangeOnce(const pkg::context::Context& ctx, const URL& u, const HttpRequest& request,
                            const HttpOptions& options, const std::function<void(const HttpResponse&)>& head_arrived,
                            const std::function<bool(const HttpResponse&)>& skip_body = nullptr) {
  return Exchanger(ctx, u, request, options, head_arrived, skip_body).Run();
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
  // As libcurl writes it: the request line, Host, User-Agent, the chunked
  // framing, the header lines, then a length.
  const std::string method = request.method.empty() ? "GET" : request.method;
  std::string head =
      fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: oru\r\n", method, u.request_uri, HostShown(u));
  if (request.body && !request.length) head += "Transfer-Encoding: chunked\r\n";
  for (const std::string& line : HeaderLines(request)) head += line + "\r\n";
  if (request.body && request.length) {
    head += fmt::format("Content-Length: {}\r\n", *request.length);
  } else if (!request.body && method != "GET" && method != "HEAD") {
    head += "Content-Length: 0\r\n";
  }
  return head + "\r\n";
}

Result<HttpResponse> Exchange(const pkg::context::Context& ctx, const URL& u, const HttpRequest& request,
                              const HttpOptions& options) {
  ORU_ASSIGN_OR_RETURN(Answer answer, ExchangeOnce(ctx, u, request, options, options.on_head));
  return std::move(answer.resp);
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
    // A redirect that is followed is not read past its head.
    auto followed_head = [&](const HttpResponse& head) { return Follows(head, current, options); };
    auto answer = ExchangeOnce(ctx, at, current, options, head_arrived, followed_head);
    if (!answer.ok()) return failed(answer.error());
    HttpResponse& resp = answer->resp;
    const bool resends = resp.status == 307 || resp.status == 308;
    if (!Follows(resp, current, options)) {
      if (resp.body_error && !resp.broken_off) return failed(resp.body_error);
      return std::move(resp);
    }
    if (followed == options.max_redirects) {
      return failed(fendral::errors::Newf("gave up after {} redirects", options.max_redirects));
    }
    // libcurl reads the Location against the address that answered.
    if (answer->redirect_to.empty()) {
      return failed(fendral::errors::Newf("cannot follow the redirect to {}",
                                          QuotedPeerText(HeaderValue(resp.headers, "location"))));
    }
    auto next = ParseURL(answer->redirect_to, AddressWriter::kPeer);
    if (!next.ok()) {
      return failed(fendral::errors::Newf("cannot follow the redirect: {}", fendral::errors::TextOf(next.error())));
    }
    if (!resends) {
      if (current.method != "GET" && current.method != "HEAD" && !current.method.empty()) current.method = "GET";
      current.body = nullptr;
      current.text = nullptr;
      current.rewind = nullptr;
      current.length.reset();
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
    address = answer->redirect_to;
  }
}

HttpRequest TextBody(std::string method, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  auto offset = std::make_shared<size_t>(0);
  return HttpRequest{.method = std::move(method),
                     .text = shared,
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
