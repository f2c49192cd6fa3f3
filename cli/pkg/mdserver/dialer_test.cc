// The plain dialer's lookup of a host name ends with its context: a name of
// the hosts file dials as its address does, one the name server never
// answers ends at the deadline with the lookup's error.
#include "cli/pkg/mdserver/dialer.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/loopback_listener.h"

namespace cli::mdserver {
namespace {

using fendral::errors::TextOf;
using pkg::context::Clock;
using pkg::context::Context;
using std::chrono::milliseconds;
using ::testing::HasSubstr;

TEST(TcpDialerTest, LooksUpHostNamesWithinTheContext) {
  oru::testing::ResolverStandIn names({{"metadata.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const tests::testcloud::LoopbackListener listener = tests::testcloud::ListenOnLoopback();
  const std::string port = listener.address.substr(listener.address.rfind(':'));
  TcpDialer dialer;

  auto [ctx, cancel] = Context::Background().WithTimeout(milliseconds(300));
  auto conn = dialer.DialContext(ctx, "tcp4", "metadata.hosts.test" + port);
  EXPECT_TRUE(conn.ok()) << TextOf(conn.error());

  const auto started = Clock::now();
  auto silent = dialer.DialContext(ctx, "tcp", "metadata.silent.test" + port);
  const auto took = Clock::now() - started;
  cancel();
  ASSERT_FALSE(silent.ok());
  EXPECT_THAT(TextOf(silent.error()), HasSubstr("metadata.silent.test: timed out"));
  EXPECT_LT(took, oru::testing::kHangGuard);
  ::close(listener.fd);
}

}  // namespace
}  // namespace cli::mdserver
