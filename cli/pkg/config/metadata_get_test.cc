/*
 * Runs the status request against real loopback sockets, once with a listener that sends a canned
 * 404 and once with one that stays silent until the time limit ends the call.
 */
#include "cli/pkg/config/metadata_get.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace cli::config {
namespace {

// A loopback listener; with `answer` it replies once, otherwise it accepts
// connections (through the kernel's backlog) and never says anything.
class Listener {
 public:
  explicit Listener(std::string answer = "") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one, which getsockname reads back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (!answer.empty()) {
      // The answer is captured by copy because the thread can outlive the constructor's parameter.
      server_ = std::thread([this, answer] {
        int c = ::accept(fd_, nullptr, nullptr);
        char buf[1024];
        (void)::recv(c, buf, sizeof buf, 0);
        (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
      });
    }
  }
  ~Listener() {
    // The thread blocks in accept until a client connects, so a listener with an answer needs one
    // connection before this join can return.
    if (server_.joinable()) server_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread server_;
};

TEST(MetadataGetTest, StatusOfTheAnswer) {
  Listener l("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  auto status = MetadataGetStatus("127.0.0.1", l.port(), "/x", std::chrono::milliseconds(500),
                                  std::chrono::seconds(5));
  ASSERT_TRUE(status.ok()) << status.error()->Text();
  EXPECT_EQ(*status, 404);
}

TEST(MetadataGetTest, ServiceThatNeverAnswersDoesNotHang) {
  Listener silent;
  auto start = std::chrono::steady_clock::now();
  // The backlog completes the connection, so the 300 ms limit on the whole exchange ends the call,
  // not the 500 ms one on connecting.
  auto status = MetadataGetStatus("127.0.0.1", silent.port(), "/x", std::chrono::milliseconds(500),
                                  std::chrono::milliseconds(300));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error()->Text(), "timed out waiting for the response headers");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace cli::config
