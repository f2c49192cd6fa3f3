/*
 * Finds a free loopback port and tells whether one is in use, either by connecting or by reading
 * the kernel's socket table.
 */
#include "tests/support/ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace oru::testing {

// Binds to port 0, so the kernel chooses. The socket is closed before returning, so another
// process may take the port first; callers must be ready to retry. Gives 0 on failure.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// Makes a real connection, which the server sees; Listens makes none.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool Listens(int port, const std::string& ipv4) {
  // Lines of "sl local_address rem_address st ...": the address as hex of the
  // address in network order and the port, the state 0A for a listener.
  in_addr address{};
  ::inet_pton(AF_INET, ipv4.c_str(), &address);
  char want[32];
  std::snprintf(want, sizeof want, "%08X:%04X", address.s_addr, port);
  std::ifstream table("/proc/net/tcp");
  std::string sl, local, remote, state;
  std::string rest;
  // Drops the heading row.
  std::getline(table, rest);
  while (table >> sl >> local >> remote >> state) {
    if (local == want && state == "0A") return true;
    std::getline(table, rest);
  }
  return false;
}

}  // namespace oru::testing
