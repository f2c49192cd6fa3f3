/*
 * Runs a small HTTP server on a loopback port that takes one sign-in callback and keeps its token
 * or error. Serve opens the port and starts one thread, which runs ServeLoop and handles all
 * connections by poll; Receive collects a request head and Handle settles the result from the
 * first request. The caller's side waits in WaitServed, reads Result and ends with Shutdown. The
 * two sides share the result and the loop's outcome under mu_, and a stop flag with a pipe that
 * wakes the loop. The destructor stops and joins the thread, so the object outlives it.
 */
#include "api/pkg/cliutil/fedcreds/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "api/pkg/cliutil/fedcreds/rfc3339.h"
#include "fendral/errors/wrapper.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hider.h"
#include "pkg/strutil/quote.h"

namespace api::cliutil::fedcreds {

namespace {

using fendral::errors::Error;

std::string ErrnoError(const char* what) { return fmt::format("{}: {}", what, pkg::fs::ErrnoText(errno)); }

// Listens on the loopback address of one family with a system-chosen port.
int ListenLoopback(bool ipv6, int* port, std::string* err) {
  int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = ErrnoError("cannot open a socket");
    return -1;
  }
  sockaddr_storage ss{};
  socklen_t len;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(*a);
  }
  // The port in the zeroed address is 0, which asks the system to choose a free one.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, 16) != 0) {
    *err = fmt::format("cannot listen on {}: {}", ipv6 ? "[::1]" : "127.0.0.1", pkg::fs::ErrnoText(errno));
    ::close(fd);
    return -1;
  }
  // getsockname reports the port that was chosen; `len` has to hold the full size of the buffer
  // before the call.
  len = sizeof(ss);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  *port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return fd;
}

int Unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes QueryEscape: "+" is a blank, "%XX" a byte; false on a bad escape,
// which makes ParseQuery drop the pair.
bool QueryUnescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      *out += ' ';
    } else if (s[i] == '%') {
      // Both digits have to be there: "%4" at the end of the text is refused, "%41" gives "A".
      if (i + 2 >= s.size()) return false;
      int hi = Unhex(s[i + 1]), lo = Unhex(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *out += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else {
      *out += s[i];
    }
  }
  return true;
}

using Query = std::map<std::string, std::vector<std::string>>;

// Keeps every value of a repeated key, in order, so that Handle can refuse a callback with two
// tokens. "a=1&&b&a=2" gives "a" the values "1" and "2" and "b" one empty value; empty pairs are
// skipped.
Query ParseQuery(std::string_view raw) {
  Query q;
  while (!raw.empty()) {
    size_t amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key, value;
    if (!QueryUnescape(pair.substr(0, eq), &key)) continue;
    if (eq != std::string_view::npos && !QueryUnescape(pair.substr(eq + 1), &value)) continue;
    q[key].push_back(value);
  }
  return q;
}

// The request's address with every "token" value hidden, for the log.
std::string HiddenURI(const std::string& path, Query q) {
  auto it = q.find("token");
  if (it != q.end()) {
    for (auto& v : it->second) v = std::string(pkg::logutil::kHiddenText);
  }
  std::string encoded;
  for (const auto& [k, values] : q) {
    for (const auto& v : values) {
      if (!encoded.empty()) encoded += '&';
      encoded += QueryEscape(k) + "=" + QueryEscape(v);
    }
  }
  return encoded.empty() ? path : path + "?" + encoded;
}

// Every answer has an empty body. Each line in `extra_headers` has to bring its own line end,
// since the next header follows directly.
std::string Response(int status, const char* reason, const std::string& extra_headers) {
  return fmt::format("HTTP/1.1 {} {}\r\n{}Content-Length: 0\r\nConnection: close\r\n\r\n", status, reason,
                     extra_headers);
}

}  // namespace

namespace {

// Letters, digits and "-_.~" as they are, a blank as `blank` when it is
// given, every other byte as "%XX".
std::string PercentEscape(std::string_view s, std::optional<char> blank) {
  std::string out;
  // Unsigned, because std::isalnum is undefined for negative values and a byte over 127 has to be
  // written as two hex digits.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ' && blank) {
      out += *blank;
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace

std::string QueryEscape(std::string_view s) { return PercentEscape(s, '+'); }

// A blank becomes "%20" here, since "+" stands for a blank in queries only and would be a plain
// plus sign in a path.
std::string PathSegmentEscape(std::string_view s) { return PercentEscape(s, std::nullopt); }

fendral::errors::Result<std::unique_ptr<Server>> Server::Serve(std::shared_ptr<api::log::Logger> logger,
                                                               std::string auth_server_url) {
  std::unique_ptr<Server> srv(new Server());
  srv->logger_ = std::move(logger);
  srv->auth_server_url_ = std::move(auth_server_url);
  std::string err4, err6;
  srv->listen_fd_ = ListenLoopback(false, &srv->port_, &err4);
  srv->host_ = "127.0.0.1";
  // IPv6 is tried only when IPv4 fails. The brackets in "[::1]" let Addr put the port behind it in
  // a form that fits into an address.
  if (srv->listen_fd_ < 0) {
    srv->listen_fd_ = ListenLoopback(true, &srv->port_, &err6);
    srv->host_ = "[::1]";
  }
  if (srv->listen_fd_ < 0) {
    Error err = fendral::errors::Newf("failed to listen on a loopback address: {}; {}", err4, err6);
    srv->logger_->Error("failed to get listener", {api::log::Err(err)});
    return err;
  }
  if (::pipe2(srv->stop_pipe_, O_CLOEXEC) != 0) {
    ::close(srv->listen_fd_);
    srv->listen_fd_ = -1;
    return fendral::errors::Plain(ErrnoError("cannot make the server's stop pipe"));
  }
  // Started last, when the socket and the pipe are in place, because the loop uses both at once.
  // The thread holds a plain pointer to the server, which stays valid as the destructor joins the
  // thread.
  srv->serving_ = std::thread([s = srv.get()] { s->ServeLoop(); });
  return srv;
}

// The pipe is closed after the join, since the loop polls its reading end until it leaves.
Server::~Server() {
  Stop();
  Join();
  for (int fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

std::string Server::Addr() const { return fmt::format("{}:{}", host_, port_); }

struct Server::Connection {
  int fd = -1;
  // Set once when the connection is accepted. Bytes that arrive later do not extend it, so a slow
  // sender cannot hold its place for longer.
  std::chrono::steady_clock::time_point deadline;
  std::string head;
};

// The serving thread's body. It ends on a stop or a failed poll, and publishes its outcome only
// after all its sockets are closed, so a caller that sees the outcome knows the port is free of
// this server.
void Server::ServeLoop() {
  // Oldest first: at the limit the front one makes room.
  std::deque<Connection> conns;
  auto close_at = [&](size_t i) {
    ::close(conns[i].fd);
    conns.erase(conns.begin() + static_cast<std::ptrdiff_t>(i));
  };
  Error result;
  for (;;) {
    // Entry 0 is the listening socket, 1 the stop pipe, and 2 + i belongs to conns[i]. The list is
    // built anew each round because connections come and go.
    std::vector<pollfd> fds = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    auto now = std::chrono::steady_clock::now();
    // The stop flag is looked at now and then, should the stop pipe fail.
    int64_t timeout = kStopCheckMs;
    for (const auto& c : conns) {
      fds.push_back({c.fd, POLLIN, 0});
      // The cast drops part of a millisecond, so one is added: with 0.4 ms left poll waits 1 ms
      // and not 0, which would spin until the deadline. The clamp keeps the shortest wait and
      // turns a deadline already past into 0.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
      timeout = std::clamp<int64_t>(left, 0, timeout);
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout)) < 0 && errno != EINTR) {
      result = fendral::errors::Plain(ErrnoError("the token server stopped serving"));
      break;
    }
    if (fds[1].revents || stop_requested_) break;
    // Those that sent something first, then the time-outs, then the new ones.
    now = std::chrono::steady_clock::now();
    // Goes from the back, because close_at moves later connections down by one. Those with a
    // smaller index keep their place, so fds[2 + i] still belongs to conns[i].
    for (size_t i = conns.size(); i-- > 0;) {
      if (fds[2 + i].revents != 0) {
        if (!Receive(conns[i])) close_at(i);
      } else if (now >= conns[i].deadline) {
        logger_->Debug("token server dropped a connection that sent no request in time");
        close_at(i);
      }
    }
    if (!(fds[0].revents & POLLIN)) continue;
    Connection conn{.fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK),
                    .deadline = now + std::chrono::milliseconds(kRequestTimeoutMs)};
    // A client can be gone again before it is accepted; that concerns one connection and does not
    // end the loop.
    if (conn.fd < 0) continue;
    // A browser sends its request with the connection: it is read at once,
    // and only one still to come takes a place.
    if (!Receive(conn)) {
      ::close(conn.fd);
      continue;
    }
    if (conns.size() >= kMaxConnections) {
      logger_->Debug("token server has too many connections, dropping the oldest");
      const std::string busy = Response(503, "Service Unavailable", "");
      (void)!::send(conns.front().fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      close_at(0);
    }
    conns.push_back(std::move(conn));
  }
  for (auto& c : conns) ::close(c.fd);
  ::close(listen_fd_);
  listen_fd_ = -1;
  std::lock_guard<std::mutex> lock(mu_);
  serve_result_ = result;
  served_cv_.notify_all();
}

// Reads what has arrived without blocking. True means that the head is incomplete and the
// connection should be kept; false means that it is done with, whether answered, closed by the
// peer or failed, and the caller closes it.
bool Server::Receive(Connection& conn) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(conn.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    conn.head.append(buf, static_cast<size_t>(n));
    size_t end = conn.head.find("\r\n\r\n");
    std::string answer;
    if (end == std::string::npos && conn.head.size() < kMaxRequestHead) continue;
    // A head that is complete but ends past the limit is refused as well, so the outcome does not
    // depend on how the bytes were split over the reads.
    if (end == std::string::npos || end + 4 > kMaxRequestHead) {
      logger_->Debug("token server refused a request head over its size limit");
      answer = Response(431, "Request Header Fields Too Large", "");
    } else {
      std::string line = conn.head.substr(0, conn.head.find("\r\n"));
      size_t sp1 = line.find(' ');
      // For "GET /a HTTP/1.1" the blanks are at 3 and 6, which gives the target "/a". With fewer
      // than two blanks sp2 is npos and the answer is 400, which leaves the callback still to
      // come.
      size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
      // Whatever the method: the target alone carries the callback.
      answer =
          sp2 == std::string::npos ? Response(400, "Bad Request", "") : Handle(line.substr(sp1 + 1, sp2 - sp1 - 1));
    }
    // A few hundred bytes into an empty socket buffer: one send takes them.
    (void)!::send(conn.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(conn.fd, SHUT_WR);
    return false;
  }
}

// Holds mu_ throughout, so that looking for an earlier result and storing this one are a single
// step. A faulty callback settles the result too: its error is kept, and later requests get the
// empty answer.
std::string Server::Handle(const std::string& target) {
  size_t qpos = target.find('?');
  std::string path = target.substr(0, qpos);
  std::lock_guard<std::mutex> lock(mu_);
  if (token_) {
    logger_->Debug("token server handler is called twice");
    return Response(200, "OK", "");
  }
  logger_->Debug("token server handler called");
  GetTokenResult result;
  Query q = ParseQuery(qpos == std::string::npos ? "" : target.substr(qpos + 1));
  auto tokens = q.find("token");
  // What the browser hands over is a secret of the run from here on, taken
  // or refused, before any line can repeat it.
  if (tokens != q.end()) {
    for (const std::string& value : tokens->second) pkg::logutil::RegisterSecret(value);
  }
  auto expires = q.find("expiresAt");
  if (tokens == q.end() || tokens->second.size() != 1) {
    logger_->Error(fmt::format("failed to fetch token from http request: {}", HiddenURI(path, q)));
    result.err = fendral::errors::Plain("failed to fetch token from http request");
  } else if (result.token.value = tokens->second[0]; expires == q.end() || expires->second.size() != 1) {
    logger_->Error(fmt::format("failed to fetch token expiration timestamp from http request: {}", HiddenURI(path, q)));
    result.err = fendral::errors::Plain("failed to fetch token expiration timestamp from http request");
  } else {
    const std::string& value = expires->second[0];
    auto t = ParseRFC3339(value);
    if (!t) {
      Error parse = fendral::errors::Newf("invalid time {}: it is not an RFC 3339 time", pkg::strutil::Quote(value));
      logger_->Error(fmt::format("failed to parse token expiration timestamp from: {}", value), {api::log::Err(parse)});
      result.err = fendral::errors::Newf("failed to parse token expiration timestamp from: {}, {}", value,
                                         fendral::errors::TextOf(parse));
    } else {
      result.token.expires_at = *t;
    }
  }
  // On an error the token goes back to empty, so that a refused value does not leave with the
  // result.
  if (result.err) result.token = Token{};
  token_ = std::move(result);
  served_cv_.notify_all();
  // The redirect is sent for a failed callback as well; the error reaches the user through the
  // result, not through the browser.
  if (auth_server_url_.empty()) return Response(200, "OK", "");
  return Response(303, "See Other", "Location: " + auth_server_url_ + "\r\n");
}

// True means that a callback has been handled, not that it brought a token: Result tells which. A
// result already there wins over an ended context.
bool Server::WaitServed(const pkg::context::Context& ctx) {
  std::unique_lock<std::mutex> lock(mu_);
  while (!token_) {
    if (ctx.Done()) return false;
    // The end of the context does not signal served_cv_, so the wait goes in steps of 50 ms to
    // look at it.
    served_cv_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

std::optional<GetTokenResult> Server::Result() const {
  std::lock_guard<std::mutex> lock(mu_);
  return token_;
}

bool Server::Stop() {
  // The first call alone writes to the pipe. The flag is set before the write, so a loop woken by
  // the byte, or by its own regular time-out, finds it.
  if (stop_requested_.exchange(true)) return true;
  const char b = 1;
  ssize_t n;
  do {
    n = ::write(stop_pipe_[1], &b, 1);
  } while (n < 0 && errno == EINTR);
  // On false errno still holds the reason, which Shutdown puts into its message.
  return n == 1;
}

void Server::Join() {
  if (serving_.joinable()) serving_.join();
  // Looked at after the join only, since the loop uses this descriptor and sets it to -1 when it
  // has closed it.
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
}

Error Server::Shutdown(const pkg::context::Context& ctx) {
  // The first call does the work; a later one returns null at once.
  if (stopped_) return nullptr;
  stopped_ = true;
  // A context that has already ended while the serving task still runs ended
  // before that task's result, however soon the task answers the stop.
  bool context_first = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    context_first = !serve_result_ && ctx.Done();
  }
  if (!Stop()) {
    Error err = fendral::errors::Plain(ErrnoError("cannot tell the token server to stop"));
    logger_->Error("failed to shutdown server", {api::log::Err(err)});
    return err;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // When the context had ended first, the outcome is not looked at, even if the loop answers the
  // stop at once. This keeps the result the same from run to run.
  while (context_first || !serve_result_) {
    if (context_first || ctx.Done()) {
      lock.unlock();
      Error err = ctx.Err();
      logger_->Error("context is done", {api::log::Err(err)});
      return err;
    }
    served_cv_.wait_for(lock, std::chrono::milliseconds(50));
  }
  // A loop that was stopped in the normal way leaves a null error here, so only a failed poll gets
  // into this branch.
  if (Error err = *serve_result_) {
    lock.unlock();
    logger_->Error("failed to close server", {api::log::Err(err)});
    return err;
  }
  return nullptr;
}

}  // namespace api::cliutil::fedcreds
