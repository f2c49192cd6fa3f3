#include "tests/support/resolver_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

// The files the system's lookup reads, in the order they are covered.
constexpr const char* kCovered[] = {"/etc/nsswitch.conf", "/etc/hosts", "/etc/resolv.conf"};

}  // namespace

ResolverStandIn::ResolverStandIn(std::initializer_list<std::pair<std::string, std::string>> hosts) {
  const std::string dir = MakeTempDir();
  std::ofstream(dir + "/nsswitch.conf") << "hosts: files dns\n";
  {
    std::ofstream out(dir + "/hosts");
    out << "127.0.0.1 localhost\n::1 localhost\n";
    for (const auto& [name, address] : hosts) out << address << " " << name << "\n";
  }
  // Far longer than any test waits: a lookup that ends earlier was ended by
  // its caller. Five tries of 30 s each, the most the system takes.
  static_assert(5 * std::chrono::seconds(30) > kHangGuard);
  std::ofstream(dir + "/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";

  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(53);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "cannot take 127.0.0.1:53 for the name server: " << std::strerror(errno);
    return;
  }
  // Private mounts, so that nothing done here reaches the namespace the
  // tests were started in.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    ADD_FAILURE() << "cannot make a mount namespace of the test's own: " << std::strerror(errno);
    return;
  }
  for (const char* path : kCovered) {
    const std::string own = dir + std::strrchr(path, '/');
    if (::mount(own.c_str(), path, nullptr, MS_BIND, nullptr) != 0) {
      ADD_FAILURE() << "cannot cover " << path << ": " << std::strerror(errno);
      return;
    }
    ++mounted_;
  }
  ok_ = true;
}

ResolverStandIn::~ResolverStandIn() {
  while (mounted_ > 0) ::umount2(kCovered[--mounted_], MNT_DETACH);
  if (socket_ >= 0) ::close(socket_);
}

int ResolverStandIn::Queries() {
  char query[512];
  while (socket_ >= 0 && ::recv(socket_, query, sizeof query, 0) >= 0) ++queries_;
  return queries_;
}

}  // namespace oru::testing
