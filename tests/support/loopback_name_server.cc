#include "tests/support/loopback_name_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace oru::testing {

LoopbackNameServer::LoopbackNameServer(Options options) : options_(std::move(options)) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  socklen_t len = sizeof addr;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), len) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "cannot bind the name server";
  }
  address_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  (void)!::pipe(wake_);
  thread_ = std::thread([this] {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 || p[1].revents != 0) return;
      unsigned char query[512];
      sockaddr_storage from{};
      socklen_t from_len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      if (n < 12 || options_.silent) continue;
      // The question: its labels up to the empty one, its type and class.
      std::string name;
      size_t end = 12;
      while (end < static_cast<size_t>(n) && query[end] != 0) {
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(query) + end + 1,
                    std::min<size_t>(query[end], static_cast<size_t>(n) - end - 1));
        end += query[end] + 1;
      }
      end += 5;
      if (end > static_cast<size_t>(n)) continue;
      if (options_.reply) {
        const std::string reply = options_.reply(std::string(reinterpret_cast<const char*>(query), end));
        (void)!::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
        continue;
      }
      const bool known = options_.names.empty() || options_.names.contains(name);
      const bool ipv4 = known && query[end - 4] == 0 && query[end - 3] == 1;
      std::string reply(reinterpret_cast<const char*>(query), end);
      // An answer, and for an unknown name the code that there is no such name.
      const char header[] = {
          '\x81', static_cast<char>(known ? 0x80 : 0x83), 0, 1, 0, static_cast<char>(ipv4 ? 1 : 0), 0, 0, 0, 0};
      reply.replace(2, sizeof header, header, sizeof header);
      // The question's name by its place, type A, class IN, 60 s, 127.0.0.1.
      if (ipv4) reply += std::string("\xc0\x0c\0\x01\0\x01\0\0\0\x3c\0\x04\x7f\0\0\x01", 16);
      (void)!::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
    }
  });
}

LoopbackNameServer::~LoopbackNameServer() {
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (int fd : {fd_, wake_[0], wake_[1]}) ::close(fd);
}

}  // namespace oru::testing
