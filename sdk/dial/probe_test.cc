#include "sdk/dial/probe.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ports.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::dial {
namespace {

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
      {"dns:///" + closed, "connection refused"},  // the runtime's scheme is read past
      {"ipv4:" + closed, "connection refused"},
      {open.address, std::nullopt},  // connected: the cause lies beyond the connect
      {"unix:/nonexistent/oru.sock", "no such socket"},
      {"127.0.0.1", std::nullopt},  // no port: nothing to try
      {"ipv4:127.0.0.1:1,127.0.0.1:2", std::nullopt},  // several addresses: not a single target
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ConnectFailure(row.address, std::chrono::milliseconds(2000)), row.want) << row.address;
  }
  ::close(open.fd);
}

}  // namespace
}  // namespace sdk::dial
