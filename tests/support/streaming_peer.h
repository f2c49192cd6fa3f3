// A loopback peer that serves each connection with the test's own function
// over the socket: a web server that streams its answer while it reads the
// request, or answers before it has read it. Connections are served one
// after the other; each is closed when its function returns. Every wait on
// the socket ends at the hang guard. Header-only; not part of the program.
//
//   StreamingPeer peer([](int fd) { ReadHead(fd); WriteAll(fd, "HTTP/1.1 413 Payload Too Large\r\n..."); });
//   RunOru(..., "http://127.0.0.1:" + std::to_string(peer.port()) + "/fn");
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/hang_guard.h"

namespace oru::testing {

class StreamingPeer {
 public:
  explicit StreamingPeer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    if (::pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Serve(); });
  }
  ~StreamingPeer() {
    if (thread_.joinable()) {
      (void)!::write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  StreamingPeer(const StreamingPeer&) = delete;
  StreamingPeer& operator=(const StreamingPeer&) = delete;

  int port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Reads up to and with the blank line that ends a request's head; false
  // when the client went away first. `rest` gets what came after it.
  static bool ReadHead(int fd, std::string* rest = nullptr) {
    std::string buf;
    char chunk[4096];
    while (buf.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = Recv(fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      buf.append(chunk, static_cast<size_t>(n));
    }
    if (rest != nullptr) *rest = buf.substr(buf.find("\r\n\r\n") + 4);
    return true;
  }
  // Some bytes from the client, 0 at its end, -1 on an error or at the guard.
  static ssize_t Recv(int fd, char* buf, size_t size) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, kHangGuardPollMs) != 1) return -1;
    return ::recv(fd, buf, size, 0);
  }
  // Writes all of `data`, waiting for room as long as the client reads.
  static bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
      pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
      if (::poll(&p, 1, kHangGuardPollMs) != 1) return false;
      const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  void Serve() {
    for (;;) {
      pollfd p[2] = {{.fd = fd_, .events = POLLIN, .revents = 0}, {.fd = stop_[0], .events = POLLIN, .revents = 0}};
      if (::poll(p, 2, -1) < 0 || p[1].revents != 0) return;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      serve_(conn);
      ::close(conn);
    }
  }

  std::function<void(int fd)> serve_;
  int fd_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace oru::testing
