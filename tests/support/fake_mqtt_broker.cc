#include "tests/support/fake_mqtt_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <openssl/ssl.h>

namespace oru::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

FakeMqttConn::~FakeMqttConn() { Close(); }

long FakeMqttConn::ReadSome(char* out, size_t size, milliseconds limit) {
  if (fd_ < 0) return -1;
  if (!(ssl_ && SSL_pending(ssl_) > 0)) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return 0;
  }
  if (ssl_) {
    int n = SSL_read(ssl_, out, static_cast<int>(size));
    if (n > 0) return n;
    return SSL_get_error(ssl_, n) == SSL_ERROR_WANT_READ ? 0 : -1;
  }
  ssize_t n = ::recv(fd_, out, size, 0);
  return n > 0 ? n : -1;
}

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
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (fd_ < 0 || left.count() <= 0) return std::nullopt;
    char chunk[4096];
    long n = ReadSome(chunk, sizeof chunk, left);
    if (n < 0) return std::nullopt;
    buf_.append(chunk, static_cast<size_t>(n));
  }
}

bool FakeMqttConn::Write(const std::string& bytes) {
  if (fd_ < 0) return false;
  if (ssl_) return bytes.empty() || SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FakeMqttConn::WaitClosed(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    char chunk[4096];
    if (ReadSome(chunk, sizeof chunk, milliseconds(20)) < 0) return true;
  }
  return false;
}

void FakeMqttConn::Close() {
  if (ssl_) SSL_free(ssl_);
  ssl_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FakeMqttBroker::FakeMqttBroker(Script script, std::optional<FakeMqttTls> tls) : script_(std::move(script)) {
  if (tls) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(tls_, tls->cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      std::fprintf(stderr, "fake MQTT broker: cannot load %s and %s\n", tls->cert_file.c_str(), tls->key_file.c_str());
      std::abort();
    }
  }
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
        // A write to a client that is gone fails instead of ending the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        SSL* ssl = nullptr;
        if (tls_) {
          // A client that never finishes the handshake does not hold the task.
          timeval limit{.tv_sec = kHangGuard.count(), .tv_usec = 0};
          ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
          ssl = SSL_new(tls_);
          SSL_set_fd(ssl, fd);
          if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
          }
        }
        FakeMqttConn conn(fd, ssl);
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
  if (tls_) SSL_CTX_free(tls_);
}

void FakeMqttBroker::StopListening() {
  std::lock_guard lock(mu_);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
}

std::string FakeConnack(int return_code) { return std::string("\x20\x02\x00", 3) + static_cast<char>(return_code); }

}  // namespace oru::testing
