#include "sdk/pkg/retry/interceptor.h"

#include <cmath>

#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include "sdk/pkg/grpcclient/conn.h"

namespace sdk::retry {
namespace {

using pkg::grpcstatus::Code;

struct Attempts {
  int count = 0;
  std::vector<std::string> keys;
};

fendral::errors::Error RunCall(const grpcclient::UnaryInterceptor& retry, Attempts& a, Code code,
                           pkg::context::Context ctx = pkg::context::Context::Background()) {
  google::protobuf::Empty req, reply;
  grpcclient::ChannelConn conn("test", nullptr, {});
  grpcclient::UnaryInvoker invoker = [&](const pkg::context::Context& c, const std::string&,
                                         const google::protobuf::Message&, google::protobuf::Message*,
                                         const grpcclient::Conn&, const grpcclient::CallOptions&) {
    ++a.count;
    for (const auto& [k, v] : c.OutgoingMetadata()) {
      if (k == "idempotency-key") a.keys.push_back(v);
    }
    return pkg::grpcstatus::Error(code, "failed");
  };
  return retry(ctx, "/a.B/C", req, &reply, conn, invoker, {});
}

TEST(RetryTest, AttemptsAndKeys) {
  struct Row {
    int max;
    Code code;
    int attempts;
  };
  for (const Row& row : {Row{0, Code::kUnavailable, 1}, Row{3, Code::kUnavailable, 4},
                         Row{3, Code::kDeadlineExceeded, 4}, Row{3, Code::kNotFound, 1},
                         Row{3, Code::kResourceExhausted, 1}}) {
    Attempts a;
    auto retry = Interceptor({WithMax(row.max), WithCodes({Code::kUnavailable, Code::kDeadlineExceeded})});
    auto err = RunCall(retry, a, row.code);
    EXPECT_EQ(a.count, row.attempts) << row.max << " " << static_cast<int>(row.code);
    EXPECT_EQ(pkg::grpcstatus::FromError(err).first->code, row.code);
    for (const auto& k : a.keys) EXPECT_EQ(k, a.keys[0]);
  }
}

// Retries without a count limit stop once the time for them has run out,
// with the last attempt's error.
TEST(RetryTest, UnlimitedRetriesEndWithTheirTime) {
  Attempts a;
  auto retry = Interceptor({WithMax(-1), WithCodes({Code::kUnavailable}),
                            WithUnlimitedRetriesFor(std::chrono::milliseconds(200)),
                            WithBackoff([](int) { return std::chrono::milliseconds(20); })});
  const auto start = std::chrono::steady_clock::now();
  auto err = RunCall(retry, a, Code::kUnavailable);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(pkg::grpcstatus::FromError(err).first->code, Code::kUnavailable);
  EXPECT_GT(a.count, 3);
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(RetryTest, DeadlineDuringThePauseEndsTheCall) {
  Attempts a;
  auto retry = Interceptor({WithMax(-1), WithCodes({Code::kUnavailable}),
                            WithBackoff([](int) { return std::chrono::seconds(10); })});
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(std::chrono::milliseconds(50));
  auto err = RunCall(retry, a, Code::kUnavailable, ctx);
  cancel();
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = DeadlineExceeded desc = context deadline exceeded");
}

TEST(RetryTest, BackoffStaysInTheUpperHalf) {
  auto backoff = DefaultBackoff();
  for (int n = 0; n < 10; ++n) {
    auto d = std::min(std::chrono::nanoseconds(std::chrono::milliseconds(50)) * static_cast<int64_t>(std::pow(3, n)),
                      std::chrono::nanoseconds(std::chrono::seconds(60)));
    auto got = backoff(n);
    EXPECT_GE(got, d / 2) << n;
    EXPECT_LT(got, d) << n;
  }
}

}  // namespace
}  // namespace sdk::retry
