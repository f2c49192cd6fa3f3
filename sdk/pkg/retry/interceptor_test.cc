/*
 * Drives the retry interceptor with a fake invoker in place of a transport, so attempts can be
 * counted and their metadata read without a server. Each test builds an interceptor from options,
 * picks an Answer for the attempts and passes both to RunCall, which fills an Attempts record. The
 * checks compare that record and the final error with the count limit, the overall time limit, the
 * caller's own deadline and the default backoff range.
 */
#include "sdk/pkg/retry/interceptor.h"

#include <cmath>

#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include "sdk/pkg/grpcclient/conn.h"
#include "tests/support/hang_guard.h"

namespace sdk::retry {
namespace {

using pkg::grpcstatus::Code;

struct Attempts {
  int count = 0;
  std::vector<std::string> keys;
};

// What one attempt of the call gets.
using Answer = std::function<fendral::errors::Error(const pkg::context::Context&)>;

Answer FailAtOnce(Code code) {
  return [code](const pkg::context::Context&) { return pkg::grpcstatus::Error(code, "failed"); };
}

// A server that never replies: the attempt ends with its context, or after
// `per_attempt` as the transport's own limit ends it.
Answer NeverReplies(std::chrono::milliseconds per_attempt) {
  return [per_attempt](const pkg::context::Context& c) {
    // The sleep takes the attempt's context, so a time limit carried by that context can end the
    // wait before per_attempt has passed.
    c.Sleep(per_attempt);
    return pkg::grpcstatus::Error(Code::kDeadlineExceeded, "no answer");
  };
}

// The connection has a null channel because it is only handed through to the invoker, which
// answers by itself. The invoker holds a and answer by reference, so both must outlive the call.
fendral::errors::Error RunCall(const grpcclient::UnaryInterceptor& retry, Attempts& a, const Answer& answer,
                               pkg::context::Context ctx = pkg::context::Context::Background()) {
  google::protobuf::Empty req, reply;
  grpcclient::ChannelConn conn("test", nullptr, {});
  grpcclient::UnaryInvoker invoker = [&](const pkg::context::Context& c, const std::string&,
                                         const google::protobuf::Message&, google::protobuf::Message*,
                                         const grpcclient::Conn&, const grpcclient::CallOptions&) {
    ++a.count;
    // The key is read from each attempt's own outgoing metadata, which is where the interceptor
    // puts it; an attempt without one adds nothing to keys.
    for (const auto& [k, v] : c.OutgoingMetadata()) {
      if (k == "idempotency-key") a.keys.push_back(v);
    }
    return answer(c);
  };
  return retry(ctx, "/a.B/C", req, &reply, conn, invoker, {});
}

TEST(RetryTest, AttemptsAndKeys) {
  struct Row {
    int max;
    Code code;
    int attempts;
  };
  // A maximum of 3 means 3 repeats after the first attempt, hence 4. kResourceExhausted is among
  // the defaults in Options yet gets one attempt here, which shows that WithCodes replaces the
  // default list instead of adding to it.
  for (const Row& row : {Row{0, Code::kUnavailable, 1}, Row{3, Code::kUnavailable, 4},
                         Row{3, Code::kDeadlineExceeded, 4}, Row{3, Code::kNotFound, 1},
                         Row{3, Code::kResourceExhausted, 1}}) {
    Attempts a;
    auto retry = Interceptor({WithMax(row.max), WithCodes({Code::kUnavailable, Code::kDeadlineExceeded})});
    auto err = RunCall(retry, a, FailAtOnce(row.code));
    EXPECT_EQ(a.count, row.attempts) << row.max << " " << static_cast<int>(row.code);
    EXPECT_EQ(pkg::grpcstatus::FromError(err).first->code, row.code);
    for (const auto& k : a.keys) EXPECT_EQ(k, a.keys[0]);
  }
}

// The time limit bounds the call with all its retries, whatever their count:
// an attempt still waiting for its answer then is cut short, and a pause
// that would reach past the limit is not made (the last attempt's error).
TEST(RetryTest, TheTimeLimitEndsTheCallWithAllItsRetries) {
  using std::chrono::milliseconds;
  const std::string cut =
      "rpc error: code = DeadlineExceeded desc = no answer from the server within 250ms, retries included";
  const std::string unavailable = "rpc error: code = Unavailable desc = failed";
  struct Row {
    std::string name;
    int max;
    Answer answer;
    milliseconds pause;
    int attempts;  // 0: more than three
    std::string error;
  };
  // With 100ms per unanswered attempt, attempts start at about 0, 100 and 200ms, and the third is
  // cut at 250ms, so the count is 3 whether 6 attempts or endless ones are allowed. Instant
  // failures without a pause use up all 6 attempts first. With 20ms pauses the limit falls due at
  // a pause, so the last Unavailable is returned and not the cut text.
  const std::vector<Row> rows = {
      {"the default count, no reply", 5, NeverReplies(milliseconds(100)), milliseconds(0), 3, cut},
      {"no count limit, no reply", -1, NeverReplies(milliseconds(100)), milliseconds(0), 3, cut},
      {"short failures use up the count", 5, FailAtOnce(Code::kUnavailable), milliseconds(0), 6, unavailable},
      {"short failures without a count limit", -1, FailAtOnce(Code::kUnavailable), milliseconds(20), 0, unavailable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Attempts a;
    const auto pause = row.pause;
    auto retry = Interceptor({WithMax(row.max), WithCodes({Code::kUnavailable, Code::kDeadlineExceeded}),
                              WithTimeLimit(milliseconds(250)), WithBackoff([pause](int) { return pause; })});
    const auto start = std::chrono::steady_clock::now();
    auto err = RunCall(retry, a, row.answer);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fendral::errors::TextOf(err), row.error);
    if (row.attempts > 0) {
      EXPECT_EQ(a.count, row.attempts);
    } else {
      // How many 20ms pauses fit into 250ms depends on scheduling, so only a lower bound is
      // checked.
      EXPECT_GT(a.count, 3);
    }
    EXPECT_LT(took, oru::testing::kHangGuard);
  }
}

// Here the caller's context ends the call, not WithTimeLimit: the 10s pause is begun and broken
// off after 50ms. The error is therefore the context's DeadlineExceeded and not the Unavailable of
// the one attempt made.
TEST(RetryTest, DeadlineDuringThePauseEndsTheCall) {
  Attempts a;
  auto retry = Interceptor({WithMax(-1), WithCodes({Code::kUnavailable}),
                            WithBackoff([](int) { return std::chrono::seconds(10); })});
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(std::chrono::milliseconds(50));
  auto err = RunCall(retry, a, FailAtOnce(Code::kUnavailable), ctx);
  cancel();
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = DeadlineExceeded desc = context deadline exceeded");
}

TEST(RetryTest, BackoffStaysInTheUpperHalf) {
  auto backoff = DefaultBackoff();
  for (int n = 0; n < 10; ++n) {
    // The expected ceiling triples from 50ms and stops at 60s: n = 0 gives a result in [25ms,
    // 50ms), n = 6 has a ceiling of 36.45s, and from n = 7 (109.35s uncapped) the range is [30s,
    // 60s).
    auto d = std::min(std::chrono::nanoseconds(std::chrono::milliseconds(50)) * static_cast<int64_t>(std::pow(3, n)),
                      std::chrono::nanoseconds(std::chrono::seconds(60)));
    auto got = backoff(n);
    EXPECT_GE(got, d / 2) << n;
    EXPECT_LT(got, d) << n;
  }
}

}  // namespace
}  // namespace sdk::retry
