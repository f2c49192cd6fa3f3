// The dial's time-out bounds the lookup of its host name as well as the
// connect: a name of the hosts file dials as an address does, and one the
// name server never answers ends the dial at its time-out.
#include "pkg/netconn/conn.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "pkg/netconn/lookup.h"
#include "tests/support/hang_guard.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/loopback_listener.h"

namespace pkg::netconn {
namespace {

using fendral::errors::TextOf;
using pkg::context::Clock;
using pkg::context::Context;
using std::chrono::milliseconds;

TEST(ConnDialTest, TheTimeOutCoversTheHostNamesLookup) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const tests::testcloud::LoopbackListener listener = tests::testcloud::ListenOnLoopback();
  const int port = std::stoi(listener.address.substr(listener.address.rfind(':') + 1));

  auto conn = Conn::Dial(Context::Background(), "gateway.hosts.test", port, oru::testing::kHangGuard);
  ASSERT_TRUE(conn.ok()) << TextOf(conn.error());
  EXPECT_EQ((*conn)->remote(), listener.address);

  const auto started = Clock::now();
  auto silent = Conn::Dial(Context::Background(), "gateway.silent.test", port, milliseconds(300));
  const auto took = Clock::now() - started;
  ASSERT_FALSE(silent.ok());
  const auto* failed = fendral::errors::As<LookupError>(silent.error());
  ASSERT_NE(failed, nullptr) << TextOf(silent.error());
  EXPECT_EQ(failed->reason(), LookupError::kTimedOut);
  EXPECT_GE(took, milliseconds(290));
  EXPECT_LT(took, oru::testing::kHangGuard);
  ::close(listener.fd);
}

}  // namespace
}  // namespace pkg::netconn
