#include "sdk/dial/probe.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ports.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::dial {
namespace {

TEST(ConnectFailureTest, NamesWhyTheAddressTakesNoConnection) {
  // A port nothing listens on refuses; a listening one takes the connect.
  const auto ctx = pkg::context::Context::Background();
  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  const tests::testcloud::LoopbackListener open = tests::testcloud::ListenOnLoopback();
  struct Row {
    std::string address;
    std::optional<std::string> want;
  };
  const Row rows[] = {
      {closed, "connection refused"},
      {"dns:///" + closed, "connection refused"},  // the runtime's scheme is read past
      {"ipv4:" + closed, "connection refused"},
      {open.address, std::nullopt},  // connected: the cause lies beyond the connect
      {"unix:/nonexistent/oru.sock", "no such socket"},
      {"127.0.0.1", std::nullopt},  // no port: nothing to try
      {"ipv4:127.0.0.1:1,127.0.0.1:2", std::nullopt},  // several addresses: not a single target
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ConnectFailure(ctx, row.address, std::chrono::milliseconds(2000)), row.want) << row.address;
  }
  ::close(open.fd);
}

// A name is looked up within the probe's time: one of the hosts file is
// tried as its address is, one the name server never answers ends the
// probe at its time.
TEST(ConnectFailureTest, LooksUpNamesWithinItsTime) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const auto ctx = pkg::context::Context::Background();
  const std::string port = std::to_string(oru::testing::FreePort());
  EXPECT_EQ(ConnectFailure(ctx, "dns:///gateway.hosts.test:" + port, std::chrono::milliseconds(2000)),
            "connection refused");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectFailure(ctx, "gateway.silent.test:" + port, std::chrono::milliseconds(300)),
            "host name lookup timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace sdk::dial
