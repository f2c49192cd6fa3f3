#include "sdk/pkg/grpcclient/conn_context.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::grpcclient {
namespace {

TEST(ConnContextTest, SharedDialsFailuresAndShutdown) {
  std::atomic<int> dials{0};
  std::atomic<bool> fail{true};
  auto cc = NewLazyConnContext(
      {},
      [&](const Context&, const std::string& address, const std::vector<DialOption>&) -> Result<std::shared_ptr<Conn>> {
        ++dials;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (fail) return fendral::errors::Plain("refused");
        return std::make_shared<ChannelConn>(address, nullptr, DialSettings{});
      });
  auto ctx = Context::Background();
  std::vector<std::thread> threads;
  std::vector<std::string> errors(5);
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] { errors[i] = fendral::errors::TextOf(cc->GetConn(ctx, "a:1").error()); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(dials, 1);
  for (const auto& e : errors) EXPECT_EQ(e, "error dialing endpoint 'a:1': refused");

  fail = false;
  auto first = cc->GetConn(ctx, "a:1");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*cc->GetConn(ctx, "a:1"), *first);
  EXPECT_EQ(dials, 2);

  EXPECT_EQ(cc->Shutdown(ctx), nullptr);
  EXPECT_TRUE(fendral::errors::Is(cc->GetConn(ctx, "a:1").error(), ErrConnContextClosed()));
  EXPECT_EQ(cc->Shutdown(ctx), nullptr);
}

// A dial under way when Shutdown comes ends then, not at its own time-out.
TEST(ConnContextTest, ShutdownEndsADialUnderWay) {
  const tests::testcloud::LoopbackListener silent = tests::testcloud::ListenOnLoopback();
  auto cc = NewLazyConnContext(
      {WithDialOptions({WithSecurity(Security::kPlaintext), WithBlock(2 * oru::testing::kHangGuard)})});
  auto ctx = Context::Background();
  Error err;
  const auto started = std::chrono::steady_clock::now();
  std::thread caller([&] { err = cc->GetConn(ctx, silent.address).error(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(cc->Shutdown(ctx), nullptr);
  caller.join();
  EXPECT_TRUE(fendral::errors::Is(err, ErrConnContextClosed())) << fendral::errors::TextOf(err);
  EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard);
  ::close(silent.fd);
}

}  // namespace
}  // namespace sdk::grpcclient
