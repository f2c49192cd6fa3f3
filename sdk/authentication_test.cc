/*
 * Drives the token middleware with a fake token source and a clock that the tests move by hand, so
 * expiry is exact and needs no waiting. A token request goes through the middleware's cache, and
 * on a miss or an expired entry reaches the fake, whose call counter is built into the token text;
 * the returned text therefore tells a cached token from a fresh one. The last test goes through
 * the unary interceptor instead and compares the log lines. Tests set the fake's expiry before the
 * call that is to fetch a token.
 */
#include "sdk/authentication.h"

#include <google/protobuf/empty.pb.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "api/pkg/log/core.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/grpcclient/conn.h"

namespace sdk {
namespace {

using std::chrono::system_clock;

// Hands out "token-N" expiring at `expiry`, after an optional pause.
class CountingAuthenticator : public Authenticator {
 public:
  fendral::errors::Result<CreateIamTokenResponse> CreateIAMToken(const pkg::context::Context&) override {
    // Failed calls are counted too, so the first success after one failure is "token-2". The
    // counter is atomic because the request runs on a caller's thread.
    int n = ++calls;
    std::this_thread::sleep_for(pause);
    if (fail) return fail;
    google::protobuf::Timestamp ts;
    // Whole seconds survive here; a fraction in `expiry` would be dropped.
    ts.set_seconds(std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count());
    return CreateIamTokenResponse{"token-" + std::to_string(n), ts};
  }
  fendral::errors::Result<CreateIamTokenResponse> CreateIAMTokenForServiceAccount(const pkg::context::Context&,
                                                                                  const std::string& id) override {
    // Without an expiry the middleware keeps the token for 60 seconds from its own clock. This
    // path leaves `calls` alone.
    return CreateIamTokenResponse{"sa-" + id, std::nullopt};
  }
  std::atomic<int> calls{0};
  std::chrono::milliseconds pause{0};
  system_clock::time_point expiry;
  // Null means success.
  fendral::errors::Error fail;
};

class IamTokenMiddlewareTest : public ::testing::Test {
 protected:
  system_clock::time_point now_ = system_clock::time_point(std::chrono::seconds(1'700'000'000));
  CountingAuthenticator auth_;
  // The lambda reads now_ at each call, so assigning to now_ moves the middleware's clock. mw_
  // keeps a pointer to auth_ and is declared after it, so it is destroyed first.
  IamTokenMiddleware mw_{&auth_, [this] { return now_; }};
  fendral::errors::Result<std::string> Token() { return mw_.GetIAMToken(pkg::context::Context::Background(), false, {}); }
};

TEST_F(IamTokenMiddlewareTest, ConcurrentCallersShareOneRefresh) {
  auth_.expiry = now_ + std::chrono::hours(1);
  // The pause makes the ten calls overlap. A thread that comes late still causes no second
  // request: it finds the cached token, or UpdateToken sees version 1 where the thread had read 0
  // and returns the stored one.
  auth_.pause = std::chrono::milliseconds(50);
  std::vector<std::thread> threads;
  std::vector<std::string> got(10);
  for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { got[i] = *Token(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(auth_.calls, 1);
  for (const auto& t : got) EXPECT_EQ(t, "token-1");
}

TEST_F(IamTokenMiddlewareTest, ExpiryInstantCountsAsExpired) {
  auth_.expiry = now_ + std::chrono::seconds(10);
  EXPECT_EQ(*Token(), "token-1");
  // One microsecond before expiry the token is still served; at the instant itself expires_at >
  // now is false and a refresh follows.
  now_ += std::chrono::seconds(10) - std::chrono::nanoseconds(1000);
  EXPECT_EQ(*Token(), "token-1");
  now_ += std::chrono::nanoseconds(1000);
  auth_.expiry = now_ + std::chrono::seconds(10);
  EXPECT_EQ(*Token(), "token-2");
}

// UpdateToken adds the "iam token create failed" prefix and stores nothing, then GetIAMToken turns
// the Unavailable status into Unauthenticated, with the whole earlier text as its message.
TEST_F(IamTokenMiddlewareTest, FailedRefreshIsUnauthenticatedAndChangesNothing) {
  auth_.fail = pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnavailable, "down");
  auto token = Token();
  auto [status, found] = pkg::grpcstatus::FromError(token.error());
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kUnauthenticated);
  EXPECT_EQ(status->message, "iam token create failed: rpc error: code = Unavailable desc = down");
  auth_.fail = nullptr;
  auth_.expiry = now_ + std::chrono::hours(1);
  EXPECT_EQ(*Token(), "token-2");
}

TEST_F(IamTokenMiddlewareTest, ServiceAccountOptionSelectsItsOwnEntry) {
  grpcclient::CallOptions opts;
  opts.extras.push_back(std::make_shared<WithServiceAccountID>([](const pkg::context::Context&) {
    return fendral::errors::Result<std::string>(std::string("sa1"));
  }));
  // The cache key is "sa:sa1"; the prefix is cut off before the authenticator gets the id.
  EXPECT_EQ(*mw_.GetIAMToken(pkg::context::Context::Background(), false, opts), "sa-sa1");
  // A request for a service account's token is authorised with the SDK's own token.
  auth_.expiry = now_ + std::chrono::hours(1);
  // The true flag selects the empty subject before the options are looked at, so the getter is not
  // run.
  EXPECT_EQ(*mw_.GetIAMToken(pkg::context::Context::Background(), true, opts), "token-1");
  grpcclient::CallOptions failing;
  failing.extras.push_back(std::make_shared<WithServiceAccountID>([](const pkg::context::Context&) {
    return fendral::errors::Result<std::string>(fendral::errors::Plain("no sa"));
  }));
  // The getter's error returns before the cache is consulted, and is not made a status error.
  EXPECT_EQ(fendral::errors::TextOf(mw_.GetIAMToken(pkg::context::Context::Background(), false, failing).error()),
            "error getting SA for delegation: no sa");
}

// Each step is a line of the runtime's log, named "grpc"; no line holds a
// token, and the token request itself logs nothing.
TEST_F(IamTokenMiddlewareTest, EachStepIsALineOfTheRuntimesLog) {
  const char* tz = std::getenv("TZ");
  // Copied, because setenv may overwrite the text that getenv's pointer refers to.
  const std::string saved_tz = tz ? tz : "";
  // The expiry line prints a local time with its zone, so the expected text needs a fixed one.
  setenv("TZ", "UTC", 1);
  tzset();
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  api::log::EncoderConfig cfg;
  cfg.message_key = "m";
  cfg.name_key = "n";
  api::log::grpcbridge::RedirectGRPCLog(std::make_shared<api::log::Logger>(
      api::log::NewIOCore(api::log::Level::kDebug, api::log::NewConsoleEncoder(cfg), out)));

  auto call = [this](const std::string& method, const grpcclient::CallOptions& opts = {}) {
    google::protobuf::Empty req, reply;
    grpcclient::ChannelConn conn("test", nullptr, {});
    grpcclient::UnaryInvoker invoker = [](const pkg::context::Context&, const std::string&,
                                          const google::protobuf::Message&, google::protobuf::Message*,
                                          const grpcclient::Conn&,
                                          const grpcclient::CallOptions&) { return fendral::errors::Error(); };
    // The invoker returns a null error, so a non-null one would come from the middleware.
    EXPECT_FALSE(mw_.UnaryInterceptor()(pkg::context::Context::Background(), method, req, &reply, conn, invoker, opts));
  };
  auth_.expiry = now_ + std::chrono::hours(1);
  call("/a.v1.S/Get");
  // Of the hour, 30m1.5s is used up, which leaves the 29m58.5s in the expected log.
  now_ += std::chrono::minutes(30) + std::chrono::milliseconds(1500);
  call("/a.v1.S/Get");
  // Now 1h30m1.5s past the start, beyond the first token's expiry at 23:13:20.
  now_ += std::chrono::hours(1);
  auth_.expiry = now_ + std::chrono::hours(1);
  call("/a.v1.S/List");
  grpcclient::CallOptions as_sa;
  as_sa.extras.push_back(std::make_shared<WithServiceAccountID>(
      [](const pkg::context::Context&) { return fendral::errors::Result<std::string>(std::string("sa1")); }));
  call("/a.v1.S/Get", as_sa);
  // Needs no authorization, so it adds no line after the service account's.
  call("/zarvok.cloud.iam.v1.IamTokenService/Create");

  // Detaches `out` from the log, so that lines forwarded later do not reach it.
  api::log::grpcbridge::RedirectGRPCLog(api::log::NewNop());
  // An unset TZ differs from an empty one, so it is removed again.
  if (tz) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(out->str(),
            "grpc\tGetting IAM Token for /a.v1.S/Get\n"
            "grpc\tNo IAM token cached. Creating.\n"
            "grpc\tGot IAM Token, set 'authorization' header.\n"
            "grpc\tGetting IAM Token for /a.v1.S/Get\n"
            "grpc\tIAM Token Cached. Expires in: 29m58.5s. \n"
            "grpc\tGot IAM Token, set 'authorization' header.\n"
            "grpc\tGetting IAM Token for /a.v1.S/List\n"
            "grpc\tIAM Token expired at: 2023-11-14 23:13:20 +0000 UTC. Updating. \n"
            "grpc\tGot IAM Token, set 'authorization' header.\n"
            "grpc\tGetting IAM Token for /a.v1.S/Get\n"
            "grpc\tGetting IAM Token for Service Account: sa1. \n"
            "grpc\tNo IAM token cached. Creating.\n"
            "grpc\tinvalid IAM Token expires_at: the reply gives no expiry time\n"
            "grpc\tGot IAM Token, set 'authorization' header.\n");
}

}  // namespace
}  // namespace sdk
