#include "tests/support/fake_mqtt_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace oru::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

FakeMqttConn::~FakeMqttConn() { Close(); }

std::optional<FakePacket> FakeMqttConn::Read(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    // A whole packet in the buffer: the first byte, up to four length bytes, the body.
    if (buf_.size() >= 2) {
      size_t len = 0, pos = 1, shift = 0;
      bool complete = false;
      while (pos < buf_.size() && pos <= 4) {
        unsigned char b = static_cast<unsigned char>(buf_[pos++]);
        len |= static_cast<size_t>(b & 0x7f) << shift;
        shift += 7;
        if (!(b & 0x80)) {
          complete = true;
          break;
        }
      }
      if (complete && buf_.size() - pos >= len) {
        FakePacket p{static_cast<unsigned char>(buf_[0]), buf_.substr(pos, len)};
        buf_.erase(0, pos + len);
        return p;
      }
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (fd_ < 0 || left <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    buf_.append(chunk, static_cast<size_t>(n));
  }
}

void FakeMqttConn::Write(const std::string& bytes) {
  if (fd_ >= 0) (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool FakeMqttConn::WaitClosed(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char chunk[4096];
    if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return true;
  }
  return false;
}

void FakeMqttConn::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FakeMqttBroker::FakeMqttBroker(Script script) : script_(std::move(script)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listen_fd_, 16);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  accept_thread_ = std::thread([this] {
    while (!stop_) {
      int listening;
      {
        std::lock_guard lock(mu_);
        listening = listen_fd_;
      }
      if (listening < 0) {
        std::this_thread::sleep_for(milliseconds(20));
        continue;
      }
      pollfd p{listening, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLNVAL)) continue;
      int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int index = connections_++;
      std::lock_guard lock(mu_);
      scripts_.emplace_back([this, fd, index] {
        FakeMqttConn conn(fd);
        script_(conn, index);
      });
    }
  });
}

FakeMqttBroker::~FakeMqttBroker() {
  stop_ = true;
  accept_thread_.join();
  StopListening();
  std::lock_guard lock(mu_);
  for (auto& t : scripts_) t.join();
}

void FakeMqttBroker::StopListening() {
  std::lock_guard lock(mu_);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
}

std::string FakeConnack(int return_code) { return std::string("\x20\x02\x00", 3) + static_cast<char>(return_code); }

}  // namespace oru::testing
