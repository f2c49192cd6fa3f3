#include "sdk/dial/probe.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ports.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::dial {
namespace {

// The probe of a target as its reading says.
std::optional<std::string> ConnectFailureOf(const std::string& target, std::chrono::milliseconds timeout) {
  auto read = ReadTarget(target);
  EXPECT_TRUE(read.ok()) << target << ": " << fendral::errors::TextOf(read.error());
  if (!read.ok()) return "not read";
  return ConnectFailure(pkg::context::Context::Background(), *read, timeout);
}

TEST(ConnectFailureTest, NamesWhyTheAddressTakesNoConnection) {
  // A port nothing listens on refuses; a listening one takes the connect.
  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  const tests::testcloud::LoopbackListener open = tests::testcloud::ListenOnLoopback();
  struct Row {
    std::string address;
    std::optional<std::string> want;
  };
  const Row rows[] = {
      {closed, "connection refused"},
      {"dns:///" + closed, "connection refused"},
      {"ipv4:" + closed, "connection refused"},
      {open.address, std::nullopt},  // connected: the cause lies beyond the connect
      {"unix:/nonexistent/oru.sock", "no such socket"},
      {"unix-abstract:oru-nothing-listens", "connection refused"},
      // Each address in turn: the first one that takes the connect ends it.
      {"ipv4:" + closed + "," + closed, "connection refused"},
      {"ipv4:" + closed + "," + open.address, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ConnectFailureOf(row.address, std::chrono::milliseconds(2000)), row.want);
  ::close(open.fd);
}

// A name is looked up within the probe's time: one of the hosts file is
// tried as its address is, one the name server never answers ends the
// probe at its time.
TEST(ConnectFailureTest, LooksUpNamesWithinItsTime) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const std::string port = std::to_string(oru::testing::FreePort());
  EXPECT_EQ(ConnectFailureOf("dns:///gateway.hosts.test:" + port, std::chrono::milliseconds(2000)),
            "connection refused");
  // Without a port, the port the channel dials (443, closed here).
  EXPECT_EQ(ConnectFailureOf("gateway.hosts.test", std::chrono::milliseconds(2000)), "connection refused");
  // A name for a name server of the target's own is not asked of the system's.
  EXPECT_EQ(ConnectFailureOf("dns://127.0.0.1:53/gateway.hosts.test:" + port, std::chrono::milliseconds(2000)),
            std::nullopt);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectFailureOf("gateway.silent.test:" + port, std::chrono::milliseconds(300)),
            "host name lookup timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace sdk::dial
