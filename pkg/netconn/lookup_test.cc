// Host name lookups against a name service of the test's own: addresses and
// names of the hosts file resolve without a query, and a name the name
// server never answers ends at the deadline or the cancellation, whichever
// comes first.
#include "pkg/netconn/lookup.h"

#include <arpa/inet.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/resolver_stand_in.h"

namespace pkg::netconn {
namespace {

using fendral::errors::TextOf;
using pkg::context::Clock;
using pkg::context::Context;
using std::chrono::milliseconds;

constexpr char kSilent[] = "gateway.silent.test";

std::string FirstAddress(const AddrList& list) {
  char text[INET6_ADDRSTRLEN] = {};
  const addrinfo* a = list.get();
  if (a->ai_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
  } else {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
  }
  return text;
}

TEST(LookupHostTest, AddressesAndHostsFileNamesNeedNoQuery) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.7"}, {"v6.hosts.test", "::1"}});
  ASSERT_TRUE(names.ok());
  struct Row {
    std::string host;
    int family;
    bool literal;  // converted on the spot: found even past the deadline
    std::string want;
  };
  const Row rows[] = {
      {"127.0.0.1", AF_UNSPEC, true, "127.0.0.1"},
      {"::1", AF_UNSPEC, true, "::1"},
      {"", AF_INET, true, "127.0.0.1"},  // no host: the loopback
      {"gateway.hosts.test", AF_UNSPEC, false, "127.0.0.7"},
      {"v6.hosts.test", AF_INET6, false, "::1"},  // one family
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    const auto until = row.literal ? Clock::now() : Clock::now() + oru::testing::kHangGuard;
    auto found = LookupHost(Context::Background(), row.host, "443", {.family = row.family, .until = until});
    ASSERT_TRUE(found.ok()) << TextOf(found.error());
    EXPECT_EQ(FirstAddress(*found), row.want);
  }
  EXPECT_EQ(names.Queries(), 0);
}

TEST(LookupHostTest, AnUnansweredNameEndsAtTheDeadlineOrTheCancellation) {
  oru::testing::ResolverStandIn names;
  ASSERT_TRUE(names.ok());
  struct Row {
    const char* name;
    std::optional<milliseconds> until;        // the lookup's own limit
    std::optional<milliseconds> ctx_timeout;  // the context's deadline
    std::optional<milliseconds> cancel_after;
    bool timed_out;  // else the context's cancellation
  };
  const Row rows[] = {
      {"its own limit", milliseconds(300), std::nullopt, std::nullopt, true},
      // The lookup's own limit is the hang guard: a lookup that kept to it
      // alone would fail the bound below.
      {"the context's deadline, the earlier", oru::testing::kHangGuard, milliseconds(300), std::nullopt, true},
      {"a cancellation, no deadline", std::nullopt, std::nullopt, milliseconds(300), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int queries = names.Queries();
    Context ctx = Context::Background();
    pkg::context::CancelFunc cancel = [] {};
    if (row.ctx_timeout) std::tie(ctx, cancel) = ctx.WithTimeout(*row.ctx_timeout);
    if (row.cancel_after) std::tie(ctx, cancel) = ctx.WithCancel();
    std::thread canceller;
    if (row.cancel_after) {
      canceller = std::thread([&] {
        std::this_thread::sleep_for(*row.cancel_after);
        cancel();
      });
    }
    const auto started = Clock::now();
    std::optional<Clock::time_point> until;
    if (row.until) until = started + *row.until;
    auto found = LookupHost(ctx, kSilent, "443", {.until = until});
    const auto took = Clock::now() - started;
    if (canceller.joinable()) canceller.join();
    cancel();
    ASSERT_FALSE(found.ok());
    const auto* failed = fendral::errors::As<LookupError>(found.error());
    if (row.timed_out) {
      ASSERT_NE(failed, nullptr) << TextOf(found.error());
      EXPECT_EQ(failed->reason(), LookupError::kTimedOut);
      EXPECT_EQ(failed->host(), kSilent);
    } else {
      EXPECT_EQ(found.error(), pkg::context::Canceled());
    }
    EXPECT_GE(took, milliseconds(290));
    EXPECT_LT(took, oru::testing::kHangGuard);
    // The name server was asked, and kept the lookup waiting.
    EXPECT_GT(names.Queries(), queries);
  }
}

}  // namespace
}  // namespace pkg::netconn
