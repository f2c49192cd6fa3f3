// A loopback HTTP server for tests: fixed answers by path (with its query),
// every request line, head and body (chunked or of a Content-Length)
// recorded. An answer may also be raw bytes of the test's own making, then
// an endless flood of bytes or a connection held open in silence: a hostile
// peer, or a tunnel to another address that goes silent after some bytes;
// and any answer may come after a pause (a slow peer) or end in a reset.
// Connections are served one after the other. Header-only; not part of the
// program.
//
//   TestingHttpServer srv({{"/release/stable", {200, "OK", "0.123.0\n"}}});
//   HttpGet(ctx, srv.URL() + "/release/stable", {});
//   TestingHttpServer garbled({{"/x", {.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n"}}});
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "pkg/strutil/case.h"

namespace oru::testing {

class TestingHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    // When set, written as the whole reply in place of a response of the
    // three fields above.
    std::string raw;
    // When set, written again and again after the reply until the client
    // goes away or the server stops.
    std::string flood;
    // After the reply, the connection stays open without a word more until
    // the client goes away or the server stops. With no `raw` reply nothing
    // at all is sent.
    bool hold = false;
    // After the reply (and any flood), the connection is reset rather than
    // closed: the client's next read fails.
    bool reset = false;
    // When set ("host:port" of an IPv4 address), a tunnel after the reply:
    // the bytes are copied both ways between the client and that address,
    // `tunnel_bytes` of them in all (both ways together), and then nothing
    // more, the connection held open as with `hold`: a path that goes silent.
    std::string tunnel;
    size_t tunnel_bytes = std::numeric_limits<size_t>::max();
    // The reply waits this long after the request, nothing sent meanwhile:
    // a peer that is slow to answer.
    std::chrono::milliseconds delay{0};
    // Only the first this many requests for the path wait the delay; later
    // ones are answered at once.
    size_t delayed = std::numeric_limits<size_t>::max();
  };

  // Listens on `host` (an IPv4 address) and `port`, a free one when 0.
  explicit TestingHttpServer(std::map<std::string, Answer> answers, const std::string& host = "127.0.0.1",
                             int port = 0)
      : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~TestingHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string URL() const { return fmt::format("http://127.0.0.1:{}", port_); }
  int port() const { return port_; }
  // False when the address could not be bound.
  bool listening() const { return listening_; }
  // Request lines ("GET /path HTTP/1.1").
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  // Whole request heads, the request line and headers up to the blank line.
  std::vector<std::string> Heads() {
    std::lock_guard<std::mutex> lock(mu_);
    return heads_;
  }
  // The request bodies, decoded.
  std::vector<std::string> Bodies() {
    std::lock_guard<std::mutex> lock(mu_);
    return bodies_;
  }

 private:
  void Loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      std::string line = head.substr(0, head.find("\r\n"));
      const size_t head_end = head.find("\r\n\r\n");
      std::string rest = head_end == std::string::npos ? "" : head.substr(head_end + 4);
      std::string lower = pkg::strutil::ToLower(head.substr(0, head_end));
      auto more = [&] {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) rest.append(buf, static_cast<size_t>(n));
        return n > 0;
      };
      std::string body;
      if (lower.find("transfer-encoding: chunked") != std::string::npos) {
        size_t pos = 0;
        for (;;) {
          size_t eol;
          while ((eol = rest.find("\r\n", pos)) == std::string::npos && more()) {
          }
          if (eol == std::string::npos) break;
          const size_t size = std::strtoull(rest.substr(pos, eol - pos).c_str(), nullptr, 16);
          while (rest.size() < eol + 2 + size + 2 && more()) {
          }
          if (size == 0 || rest.size() < eol + 2 + size) break;
          body.append(rest, eol + 2, size);
          pos = eol + 2 + size + 2;
        }
      } else if (size_t at = lower.find("content-length: "); at != std::string::npos) {
        const size_t want = std::strtoull(lower.c_str() + at + 16, nullptr, 10);
        while (rest.size() < want && more()) {
        }
        body = rest.substr(0, want);
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(line);
        heads_.push_back(head_end == std::string::npos ? head : head.substr(0, head_end + 4));
        bodies_.push_back(body);
      }
      size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
      std::string path = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
      auto it = answers_.find(path);
      Answer a = it == answers_.end() ? Answer{404, "Not Found", "no answer for this path\n"} : it->second;
      if (served_[path]++ >= a.delayed) a.delay = std::chrono::milliseconds(0);
      for (auto until = std::chrono::steady_clock::now() + a.delay;
           !stop_ && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::string out = a.raw;
      if (out.empty() && !a.hold) {
        out = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", a.status, a.reason,
                          a.body.size()) +
              a.body;
      }
      bool open = Send(c, out);
      while (open && !a.flood.empty() && !stop_) open = Send(c, a.flood);
      int up = -1;
      if (open && !a.tunnel.empty()) open = Tunnel(c, a.tunnel, a.tunnel_bytes, &up);
      if (open && (a.hold || !a.tunnel.empty())) {
        // Until the client closes its end (or resets it).
        while (!stop_) {
          pollfd p{c, POLLIN, 0};
          if (::poll(&p, 1, 50) > 0 && ::recv(c, buf, sizeof buf, 0) <= 0) break;
        }
      }
      if (up >= 0) ::close(up);
      if (a.reset) {
        // A close with no lingering sends a reset in place of the end.
        linger off{.l_onoff = 1, .l_linger = 0};
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &off, sizeof off);
      }
      ::close(c);
    }
  }

  // Copies bytes between the client and `target` until `budget` of them
  // have passed (true: the client's end stays open) or either side ends.
  // The connection to the target is left in `up`, open while the client's
  // is, so that the target sees no end either.
  bool Tunnel(int c, const std::string& target, size_t budget, int* up_fd) {
    const size_t colon = target.rfind(':');
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(target.c_str() + colon + 1)));
    ::inet_pton(AF_INET, target.substr(0, colon).c_str(), &a.sin_addr);
    const int up = *up_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    char buf[4096];
    bool open = true;
    while (open && budget > 0 && !stop_) {
      pollfd p[2] = {{c, POLLIN, 0}, {up, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2 && open && budget > 0; ++i) {
        if (p[i].revents == 0) continue;
        const ssize_t n = ::recv(p[i].fd, buf, std::min(sizeof buf, budget), 0);
        open = n > 0 && Send(p[1 - i].fd, std::string_view(buf, static_cast<size_t>(n)));
        if (n > 0) budget -= static_cast<size_t>(n);
      }
    }
    return open;
  }

  // Writes all of data unless the client goes away or the server stops
  // meanwhile; false then.
  bool Send(int c, std::string_view data) {
    for (size_t off = 0; off < data.size();) {
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) {
        if (stop_) return false;
        continue;
      }
      ssize_t n = ::send(c, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }

  std::map<std::string, Answer> answers_;
  // Requests seen per path; only the serving task uses it.
  std::map<std::string, size_t> served_;
  int fd_ = -1;
  int port_ = 0;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
  std::vector<std::string> heads_;
  std::vector<std::string> bodies_;
};

}  // namespace oru::testing
