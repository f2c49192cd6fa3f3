#include "sdk/pkg/grpcclient/conn.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ports.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::grpcclient {
namespace {

// A dial that waits out its time-out says why the channel's attempts failed
// when a plain connect can tell; past a made connection (a peer that takes
// it and never speaks) it cannot.
TEST(DialTest, ATimedOutDialNamesTheLastAttemptsFailure) {
  const tests::testcloud::LoopbackListener silent = tests::testcloud::ListenOnLoopback();
  struct Row {
    std::string address;
    std::string want;
  };
  const Row rows[] = {
      {"127.0.0.1:" + std::to_string(oru::testing::FreePort()),
       "context deadline exceeded (last attempt: connection refused)"},
      {silent.address, "context deadline exceeded"},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    auto conn = Dial(row.address, {WithSecurity(Security::kPlaintext), WithBlock(std::chrono::seconds(2))});
    ASSERT_FALSE(conn.ok()) << row.address;
    EXPECT_EQ(fendral::errors::TextOf(conn.error()), row.want) << row.address;
    // The time-out stands: the dial neither gives up early nor runs long.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(1900)) << row.address;
    EXPECT_LT(took, std::chrono::seconds(8)) << row.address;
  }
  ::close(silent.fd);
}

}  // namespace
}  // namespace sdk::grpcclient
