/*
 * Opens a loopback TCP socket on a port the kernel picks, and lets a serving thread block on it
 * together with a wake descriptor, so another thread can end the wait by writing one byte.
 */
#include "tests/testcloud/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace tests::testcloud {

LoopbackListener ListenOnLoopback() {
  LoopbackListener out;
  out.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The zeroed address binds port 0, which asks for a free port; getsockname then writes the
  // chosen one back into `a`.
  if (out.fd < 0 || ::bind(out.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(out.fd, 16) != 0 ||
      ::getsockname(out.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("loopback listener");
    std::abort();
  }
  out.address = fmt::format("127.0.0.1:{}", ntohs(a.sin_port));
  return out;
}

int AcceptOrWake(int listen_fd, int wake_fd, char* wake) {
  *wake = 0;
  pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  if (::poll(fds, 2, -1) < 0) return -1;
  // Checked before the listener, so a wake wins over a connection that is ready at the same time.
  if (fds[1].revents) {
    if (::read(wake_fd, wake, 1) != 1) *wake = 0;
    return -1;
  }
  return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

}  // namespace tests::testcloud
