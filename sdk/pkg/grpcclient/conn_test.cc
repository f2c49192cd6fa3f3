#include "sdk/pkg/grpcclient/conn.h"

#include <unistd.h>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "api/pkg/log/core.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "sdk/pkg/grpcclient/channel_peer.h"

#include "tests/support/ports.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::grpcclient {
namespace {

// A dial that waits out its time-out says why the channel's attempts failed
// when a plain connect can tell, also when the channel never got as far as
// a failed attempt (its name's lookup is never answered); past a made
// connection (a peer that takes it and never speaks) it cannot.
TEST(DialTest, ATimedOutDialNamesTheLastAttemptsFailure) {
  // Before the runtime starts its threads, which the name service must cover.
  oru::testing::ResolverStandIn names;
  ASSERT_TRUE(names.ok());
  const tests::testcloud::LoopbackListener silent = tests::testcloud::ListenOnLoopback();
  struct Row {
    std::string address;
    std::string want;
  };
  const Row rows[] = {
      {"127.0.0.1:" + std::to_string(oru::testing::FreePort()),
       "context deadline exceeded (last attempt: connection refused)"},
      {"gateway.silent.test:443", "context deadline exceeded (last attempt: host name lookup timed out)"},
      {silent.address, "context deadline exceeded"},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    auto conn = Dial(Context::Background(), row.address,
                     {WithSecurity(Security::kPlaintext), WithBlock(std::chrono::seconds(2))});
    ASSERT_FALSE(conn.ok()) << row.address;
    EXPECT_EQ(fendral::errors::TextOf(conn.error()), row.want) << row.address;
    // The time-out stands: the dial neither gives up early nor runs long.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(1900)) << row.address;
    EXPECT_LT(took, std::chrono::seconds(8)) << row.address;
  }
  ::close(silent.fd);
}

// A connect that the runtime makes itself is logged as the plain dialer logs
// its own, with the address it reached: for a name, the one it resolved to.
TEST(DialTest, LogsTheRuntimesConnectWithThePeer) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  api::log::EncoderConfig cfg;
  cfg.message_key = "m";
  api::log::grpcbridge::RedirectGRPCLog(std::make_shared<api::log::Logger>(
      api::log::NewIOCore(api::log::Level::kDebug, api::log::NewConsoleEncoder(cfg), out)));
  int port = 0;
  grpc::CallbackGenericService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterCallbackGenericService(&service);
  auto server = builder.BuildAndStart();
  ASSERT_NE(server, nullptr);
  const std::string peer = "127.0.0.1:" + std::to_string(port);
  for (const std::string& target : {"localhost:" + std::to_string(port), peer}) {
    auto conn =
        Dial(Context::Background(), target, {WithSecurity(Security::kPlaintext), WithBlock(std::chrono::seconds(5))});
    ASSERT_TRUE(conn.ok()) << fendral::errors::TextOf(conn.error());
    EXPECT_EQ(ConnectedPeer(target), peer);
    EXPECT_NE(out->str().find("Dialing " + target + " with timeout 4."), std::string::npos) << out->str();
    EXPECT_NE(out->str().find("Dial " + target + " successfully connected to: " + peer + "\n"), std::string::npos)
        << out->str();
  }
  EXPECT_EQ(ConnectedPeer("[0:0::1]:1"), "[::1]:1");
  server->Shutdown();
  api::log::grpcbridge::RedirectGRPCLog(api::log::NewNop());
}

}  // namespace
}  // namespace sdk::grpcclient
