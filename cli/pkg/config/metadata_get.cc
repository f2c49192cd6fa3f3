#include "cli/pkg/config/metadata_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/path_error.h"

namespace cli::config {

using fendral::errors::Error;
using fendral::errors::Result;

Result<int> MetadataGetStatus(const std::string& host, int port, const std::string& path,
                              std::chrono::milliseconds connect_timeout, std::chrono::milliseconds total_timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + total_timeout;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fendral::errors::Plain(std::string("cannot open a socket: ") + pkg::fs::ErrnoText(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    return fendral::errors::Plain("not an IPv4 address: " + host);
  }
  // Waits for the socket to become ready, at most `limit_ms` and never past
  // the deadline.
  auto wait = [&](short events, int limit_ms) -> Error {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, std::max(0, std::min(left, limit_ms)));
    if (rc < 0) return fendral::errors::Plain(std::string("cannot wait on the connection: ") + pkg::fs::ErrnoText(errno));
    if (rc == 0) return fendral::errors::Plain("timed out");
    return nullptr;
  };
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const std::string where = fmt::format("cannot connect to {}:{}", host, port);
    if (errno != EINPROGRESS) return fendral::errors::Plain(where + ": " + pkg::fs::ErrnoText(errno));
    if (Error err = wait(POLLOUT, static_cast<int>(connect_timeout.count()))) {
      return fendral::errors::WithMessage(err, where);
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
    if (so_error != 0) return fendral::errors::Plain(where + ": " + pkg::fs::ErrnoText(so_error));
  }
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host +
                        "\r\nMetadata-Flavor: Google\r\nConnection: close\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    ORU_RETURN_IF_ERROR(wait(POLLOUT, static_cast<int>(total_timeout.count())));
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return fendral::errors::Plain(std::string("cannot send the request: ") + pkg::fs::ErrnoText(errno));
    }
    if (n > 0) sent += static_cast<size_t>(n);
  }
  std::string head;
  while (head.find("\r\n") == std::string::npos && head.size() < 4096) {
    ORU_RETURN_IF_ERROR(wait(POLLIN, static_cast<int>(total_timeout.count())));
    char buf[1024];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) break;
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return fendral::errors::Plain(std::string("cannot read the response: ") + pkg::fs::ErrnoText(errno));
    }
    if (n > 0) head.append(buf, static_cast<size_t>(n));
  }
  // "HTTP/1.1 200 OK"
  size_t sp = head.find(' ');
  if (head.rfind("HTTP/", 0) != 0 || sp == std::string::npos || head.size() < sp + 4) {
    return fendral::errors::Plain("malformed HTTP response");
  }
  return std::atoi(head.substr(sp + 1, 3).c_str());
}

}  // namespace cli::config
