#include "tests/support/loopback_name_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace oru::testing {

namespace {

// A socket of `type` bound to `port` of 127.0.0.1 (any free one for 0), and
// the port it got; -1 when it cannot be bound.
int BoundSocket(int type, uint16_t* port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in addr{
      .sin_family = AF_INET, .sin_port = htons(*port), .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

// Reads exactly `size` bytes; false when the connection ends first or
// `wake` becomes readable.
bool ReadExactly(int fd, int wake, unsigned char* to, size_t size) {
  for (size_t got = 0; got < size;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0 || p[1].revents != 0) return false;
    const ssize_t n = ::recv(fd, to + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LoopbackNameServer::LoopbackNameServer(Options options) : options_(std::move(options)) {
  // A UDP port whose TCP port is free as well.
  uint16_t port = 0;
  for (int tries = 0; tries < 20 && fd_ < 0; ++tries) {
    port = 0;
    fd_ = BoundSocket(SOCK_DGRAM, &port);
    if (fd_ < 0 || !options_.tcp) continue;
    tcp_fd_ = BoundSocket(SOCK_STREAM, &port);
    if (tcp_fd_ < 0 || ::listen(tcp_fd_, 8) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) ADD_FAILURE() << "cannot bind the name server";
  address_ = "127.0.0.1:" + std::to_string(port);
  (void)!::pipe(wake_);
  thread_ = std::thread([this] {
    for (;;) {
      pollfd p[3] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {tcp_fd_, POLLIN, 0}};
      if (::poll(p, tcp_fd_ >= 0 ? 3 : 2, -1) < 0 || p[1].revents != 0) return;
      if (p[2].revents != 0) {
        const int connection = ::accept4(tcp_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
          connections_.emplace_back([this, connection] {
            Serve(connection);
            ::close(connection);
          });
        }
      }
      if (p[0].revents == 0) continue;
      unsigned char query[512];
      sockaddr_storage from{};
      socklen_t from_len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      if (n < 0) continue;
      const std::string reply = Answer(query, static_cast<size_t>(n), false);
      if (reply.empty()) continue;
      (void)!::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
    }
  });
}

void LoopbackNameServer::Serve(int connection) const {
  for (;;) {
    unsigned char length[2];
    if (!ReadExactly(connection, wake_[0], length, 2)) return;
    unsigned char query[512];
    const size_t size = length[0] << 8 | length[1];
    if (size > sizeof query || !ReadExactly(connection, wake_[0], query, size)) return;
    const std::string reply = Answer(query, size, true);
    if (reply.empty()) continue;
    const std::string sent = std::string{static_cast<char>(reply.size() >> 8), static_cast<char>(reply.size())} + reply;
    if (::send(connection, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) return;
  }
}

std::string LoopbackNameServer::Answer(const unsigned char* query, size_t n, bool over_tcp) const {
  if (n < 12 || options_.silent) return "";
  // The question: its labels up to the empty one, its type and class.
  std::string name;
  size_t end = 12;
  while (end < n && query[end] != 0) {
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(query) + end + 1, std::min<size_t>(query[end], n - end - 1));
    end += query[end] + 1;
  }
  end += 5;
  if (end > n) return "";
  const std::string question(reinterpret_cast<const char*>(query), end);
  if (over_tcp && options_.tcp_reply) return options_.tcp_reply(question);
  if (options_.reply) return options_.reply(question);
  const bool known = options_.names.empty() || options_.names.contains(name);
  const bool ipv4 = known && query[end - 4] == 0 && query[end - 3] == 1;
  std::string reply = question;
  // An answer, and for an unknown name the code that there is no such name.
  const char header[] = {
      '\x81', static_cast<char>(known ? 0x80 : 0x83), 0, 1, 0, static_cast<char>(ipv4 ? 1 : 0), 0, 0, 0, 0};
  reply.replace(2, sizeof header, header, sizeof header);
  // The question's name by its place, type A, class IN, 60 s, 127.0.0.1.
  if (ipv4) reply += std::string("\xc0\x0c\0\x01\0\x01\0\0\0\x3c\0\x04\x7f\0\0\x01", 16);
  return reply;
}

LoopbackNameServer::~LoopbackNameServer() {
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (std::thread& connection : connections_) connection.join();
  for (int fd : {fd_, tcp_fd_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace oru::testing
