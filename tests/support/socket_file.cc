/*
 * Keeps the listening descriptor only once socket, bind and listen have all succeeded.
 */
#include "tests/support/socket_file.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace oru::testing {

SocketFile::SocketFile(const std::string& path) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // sun_path holds 108 bytes: a path of 107 still leaves the closing zero, one of 108 is refused.
  if (path.size() >= sizeof address.sun_path) return;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SocketFile::~SocketFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace oru::testing
