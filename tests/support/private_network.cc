// The tests reach only this machine: before any test runs, the process must
// be in a network namespace whose one interface is the loopback and which
// holds the instance metadata address (tests/private_net.sh makes it; CTest
// runs every test through it). Otherwise a run that names no folder would
// ask the real metadata address, which is not on this machine.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace oru::testing {
namespace {

// Empty when the network is private; otherwise what is wrong with it.
std::string NetworkProblem() {
  std::string others;
  if (struct if_nameindex* names = ::if_nameindex()) {
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
      if (std::string(n->if_name) != "lo") others += std::string(others.empty() ? "" : ", ") + n->if_name;
    }
    ::if_freenameindex(names);
  }
  if (!others.empty()) return "network interfaces besides the loopback: " + others;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, "169.254.169.254", &addr.sin_addr);
  bool local = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  if (!local) return "169.254.169.254 is not an address of this namespace's loopback";
  return "";
}

class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string problem = NetworkProblem();
    if (problem.empty()) return;
    std::fprintf(stderr,
                 "the tests must run in a private network namespace (%s); "
                 "run them through CTest or as tests/private_net.sh build/tests/oru_tests\n",
                 problem.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
};

[[maybe_unused]] ::testing::Environment* const kPrivateNetwork =
    ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

}  // namespace
}  // namespace oru::testing
