#include "cli/pkg/mdserver/metadata_checker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"

namespace cli::mdserver {
namespace {

using std::chrono::milliseconds;

// A listening socket on a free loopback port.
class Listener {
 public:
  explicit Listener(int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, backlog);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(MetadataCheckerTest, ListeningAddressIsAvailable) {
  Listener listener;
  MetadataChecker checker(std::make_shared<TcpDialer>());
  EXPECT_EQ(checker.IsMetadataAvailable(listener.Address()), nullptr);
}

// A refused connection is the answer: the dial ends with it rather than
// trying again until its time is up, however far off that is.
TEST(MetadataCheckerTest, NothingListeningFailsFast) {
  Listener listener;
  std::string address = listener.Address();
  listener.Close();
  MetadataChecker checker(std::make_shared<TcpDialer>());
  auto err = checker.IsMetadataAvailable(address);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot connect to " + address + ": connection refused");
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(2 * oru::testing::kHangGuard);
  const auto start = std::chrono::steady_clock::now();
  auto conn = TcpDialer().DialContext(ctx, "tcp", address);
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error()->Text(), "cannot connect to " + address + ": connection refused");
}

TEST(MetadataCheckerTest, UnansweredConnectStopsAtTheTimeOut) {
  // A listener that never accepts: once its queue is full, further
  // connection attempts stay unanswered.
  Listener listener(/*backlog=*/0);
  TcpDialer dialer;
  std::vector<std::unique_ptr<Conn>> queued;
  MetadataChecker checker(std::make_shared<TcpDialer>());
  fendral::errors::Error err;
  pkg::context::Clock::duration took{};
  for (int i = 0; i < 8 && !err; ++i) {
    auto start = pkg::context::Clock::now();
    err = checker.IsMetadataAvailable(listener.Address());
    took = pkg::context::Clock::now() - start;
    if (!err) {
      auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(milliseconds(50));
      auto conn = dialer.DialContext(ctx, "tcp", listener.Address());
      if (conn.ok()) queued.push_back(std::move(*conn));
    }
  }
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot connect to " + listener.Address() + ": timed out");
  // The dial waited for its bound (the checker's is 50 ms, see below), and
  // not for the system's own time-out of minutes.
  EXPECT_GE(took, milliseconds(45));
  EXPECT_LT(took, oru::testing::kHangGuard);
}

// A dialer that records what it was asked.
class RecordingDialer : public Dialer {
 public:
  fendral::errors::Result<std::unique_ptr<Conn>> DialContext(const pkg::context::Context& ctx,
                                                             std::string_view network,
                                                             std::string_view address) override {
    network_ = network;
    address_ = address;
    deadline_ = ctx.Deadline();
    return fendral::errors::Plain("dial failed");
  }
  std::string network_, address_;
  std::optional<pkg::context::Clock::time_point> deadline_;
};

TEST(MetadataCheckerTest, DialsTcpWithAFiftyMillisecondBound) {
  auto dialer = std::make_shared<RecordingDialer>();
  MetadataChecker checker(dialer);
  const auto before = pkg::context::Clock::now();
  auto err = checker.IsMetadataAvailable("169.254.169.254:80");
  const auto after = pkg::context::Clock::now();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "dial failed");
  EXPECT_EQ(dialer->network_, "tcp");
  EXPECT_EQ(dialer->address_, "169.254.169.254:80");
  // 50 ms from a moment of the call, however long the call took.
  ASSERT_TRUE(dialer->deadline_.has_value());
  EXPECT_GE(*dialer->deadline_, before + milliseconds(50));
  EXPECT_LE(*dialer->deadline_, after + milliseconds(50));
}

}  // namespace
}  // namespace cli::mdserver
