#include "pkg/netconn/conn.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/fs/path_error.h"
#include "pkg/netconn/chain_verifier.h"
#include "pkg/netconn/lookup.h"
#include "pkg/netconn/server_roots.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// Acknowledges what arrives at once rather than after the delayed-ACK
// time-out. A peer that writes its answer behind a packet of its own that
// it has not seen acknowledged (a TLS 1.3 session ticket before an MQTT
// CONNACK) would otherwise wait some 40 ms under Nagle's rule. The kernel
// drops the setting by itself now and then, so it is set before each read.
void QuickAck(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// A socket BIO that writes with MSG_NOSIGNAL: a peer that went away makes a
// write fail with EPIPE instead of ending the process with SIGPIPE.
int SockWrite(BIO* bio, const char* data, int len) {
  ssize_t n = ::send(BIO_get_fd(bio, nullptr), data, static_cast<size_t>(len), MSG_NOSIGNAL);
  BIO_clear_retry_flags(bio);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int SockRead(BIO* bio, char* data, int len) {
  // The connection's bytes put back in front of the stream come first.
  if (auto* unread = static_cast<std::string*>(BIO_get_app_data(bio)); unread && !unread->empty()) {
    const size_t n = std::min(unread->size(), static_cast<size_t>(std::max(len, 0)));
    std::memcpy(data, unread->data(), n);
    unread->erase(0, n);
    BIO_clear_retry_flags(bio);
    return static_cast<int>(n);
  }
  int fd = BIO_get_fd(bio, nullptr);
  QuickAck(fd);
  ssize_t n = ::recv(fd, data, static_cast<size_t>(len), 0);
  BIO_clear_retry_flags(bio);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

long SockCtrl(BIO* bio, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_C_SET_FD:
      BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(ptr))));
      BIO_set_init(bio, 1);
      return 1;
    case BIO_C_GET_FD: {
      int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
      if (ptr) *static_cast<int*>(ptr) = fd;
      return fd;
    }
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

const BIO_METHOD* NoSigpipeSocket() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "socket without SIGPIPE");
    BIO_meth_set_write(m, SockWrite);
    BIO_meth_set_read(m, SockRead);
    BIO_meth_set_ctrl(m, SockCtrl);
    return m;
  }();
  return method;
}

Millis Until(Clock::time_point t) { return std::chrono::duration_cast<Millis>(t - Clock::now()); }

}  // namespace

bool IsIPAddress(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

std::unique_ptr<Conn> Conn::Adopt(int fd, std::string remote) {
  return std::unique_ptr<Conn>(new Conn(fd, std::move(remote)));
}

Conn::~Conn() {
  if (ssl_) SSL_free(ssl_);
  if (tls_ctx_) SSL_CTX_free(tls_ctx_);
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<Conn>> Conn::Dial(const pkg::context::Context& ctx, const std::string& host, int port,
                                         Millis timeout) {
  // The time-out covers the name's lookup and every connect attempt.
  const auto until = Clock::now() + timeout;
  ORU_ASSIGN_OR_RETURN(AddrList found, LookupHost(ctx, host, std::to_string(port), {.until = until}));
  Error last = fendral::errors::Plain("no addresses");
  for (addrinfo* ai = found.get(); ai; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    char addr[INET6_ADDRSTRLEN + 8] = {};
    if (ai->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr, addr, sizeof addr);
    } else {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr, addr, sizeof addr);
    }
    std::string where =
        ai->ai_family == AF_INET6 ? fmt::format("[{}]:{}", addr, port) : fmt::format("{}:{}", addr, port);
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
      last = fendral::errors::Newf("cannot connect to {}: {}", where, pkg::fs::ErrnoText(errno));
      ::close(fd);
      continue;
    }
    std::unique_ptr<Conn> conn(new Conn(fd, where));
    last = conn->FinishConnect(ctx, until);
    if (!last) {
      // Small request-answer exchanges (a CONNECT, a PUBLISH waiting for
      // its PUBACK) must not wait for the delayed acknowledgement.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return conn;
    }
    if (ctx.Done()) return last;
  }
  return last;
}

Result<std::unique_ptr<Conn>> Conn::DialUnix(const pkg::context::Context& ctx, const std::string& path,
                                             Millis timeout) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    return fendral::errors::Newf("cannot connect to {}: the socket path is empty or longer than {} bytes", path,
                                 sizeof addr.sun_path - 1);
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fendral::errors::Newf("cannot connect to {}: {}", path, pkg::fs::ErrnoText(errno));
  std::unique_ptr<Conn> conn(new Conn(fd, path));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    return fendral::errors::Newf("cannot connect to {}: {}", path, pkg::fs::ErrnoText(errno));
  }
  ORU_RETURN_IF_ERROR(conn->FinishConnect(ctx, Clock::now() + timeout));
  return conn;
}

Error Conn::FinishConnect(const pkg::context::Context& ctx, Clock::time_point until) {
  if (Error waited = Wait(ctx, POLLOUT, until)) {
    if (ctx.Done()) return ctx.Err();
    return fendral::errors::Newf("cannot connect to {}: timed out", remote_);
  }
  int soerr = 0;
  socklen_t len = sizeof soerr;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soerr, &len);
  if (soerr != 0) return fendral::errors::Newf("cannot connect to {}: {}", remote_, pkg::fs::ErrnoText(soerr));
  return nullptr;
}

void Conn::Unread(std::string bytes) { unread_.insert(0, bytes); }

Error Conn::StartTLS(const pkg::context::Context& ctx, const TLSConfig& config, Clock::time_point until) {
  pkg::crypto::InitOpenSSL();
  tls_ctx_ = SSL_CTX_new(TLS_client_method());
  if (!tls_ctx_) return TLSError("TLS setup failed");
  SSL_CTX_set_min_proto_version(tls_ctx_, TLS1_2_VERSION);
  if (config.skip_verify) {
    SSL_CTX_set_verify(tls_ctx_, SSL_VERIFY_NONE, nullptr);
  } else {
    if (config.roots) {
      X509_STORE* store = SSL_CTX_get_cert_store(tls_ctx_);
      for (const auto& cert : config.roots->certs()) X509_STORE_add_cert(store, cert.get());
    } else {
      ChosenRoots system = ChooseServerRoots("");
      if (system.error) return system.error;
      if (system.verifier) {
        system.verifier->Trust(tls_ctx_);
      } else {
        SSL_CTX_set_default_verify_paths(tls_ctx_);
      }
    }
    SSL_CTX_set_verify(tls_ctx_, SSL_VERIFY_PEER, nullptr);
  }
  if (!config.alpn.empty()) {
    // The wire form: each name after its length in one byte.
    std::string protos;
    for (const auto& name : config.alpn) protos += static_cast<char>(name.size()) + name;
    if (SSL_CTX_set_alpn_protos(tls_ctx_, reinterpret_cast<const unsigned char*>(protos.data()),
                                static_cast<unsigned>(protos.size())) != 0) {
      return TLSError("TLS setup failed");
    }
  }
  if (config.client_cert) {
    const KeyPair& pair = *config.client_cert;
    if (SSL_CTX_use_certificate(tls_ctx_, pair.chain.front().get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_ctx_, pair.key.get()) != 1) {
      return TLSError("cannot use the client certificate for TLS");
    }
    for (size_t i = 1; i < pair.chain.size(); ++i) SSL_CTX_add1_chain_cert(tls_ctx_, pair.chain[i].get());
  }
  ssl_ = SSL_new(tls_ctx_);
  if (!ssl_) return TLSError("TLS setup failed");
  // A write answers as each record goes out, as a socket's does, and may be
  // taken up again from a buffer that moved.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const std::string server_name = ServerNameOf(config.server_name);
  if (!IsIPAddress(server_name)) SSL_set_tlsext_host_name(ssl_, server_name.c_str());
  ExpectServerName(SSL_get0_param(ssl_), server_name);
  BIO* bio = BIO_new(NoSigpipeSocket());
  BIO_set_fd(bio, fd_, BIO_NOCLOSE);
  BIO_set_app_data(bio, &unread_);
  SSL_set_bio(ssl_, bio, bio);
  for (;;) {
    int rc = SSL_connect(ssl_);
    if (rc == 1) return nullptr;
    int e = SSL_get_error(ssl_, rc);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (Error waited = Wait(ctx, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, until)) {
        if (ctx.Done()) return waited;
        return fendral::errors::Plain("TLS handshake timed out");
      }
      continue;
    }
    long verify = config.skip_verify ? X509_V_OK : SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK) {
      ERR_clear_error();
      return fendral::errors::Newf("cannot verify the server's TLS certificate: {}",
                                   X509_verify_cert_error_string(verify));
    }
    if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
      return fendral::errors::Plain("TLS handshake failed: connection closed by the server");
    }
    // An alert received is the error's reason, past the alerts' offset.
    const unsigned long code = ERR_peek_error();
    if (ERR_GET_LIB(code) == ERR_LIB_SSL && ERR_GET_REASON(code) >= SSL_AD_REASON_OFFSET) {
      peer_alert_ = ERR_GET_REASON(code) - SSL_AD_REASON_OFFSET;
    }
    return TLSError("TLS handshake failed");
  }
}

std::string Conn::ALPN() const {
  if (!ssl_) return "";
  const unsigned char* name = nullptr;
  unsigned len = 0;
  SSL_get0_alpn_selected(ssl_, &name, &len);
  return name ? std::string(reinterpret_cast<const char*>(name), len) : "";
}

IO Conn::TryRead(std::string* buf) {
  char chunk[16384];
  if (ssl_) {
    int rc = SSL_read(ssl_, chunk, sizeof chunk);
    if (rc > 0) {
      buf->append(chunk, static_cast<size_t>(rc));
      return {IO::kDone, static_cast<size_t>(rc)};
    }
    int e = SSL_get_error(ssl_, rc);
    if (e == SSL_ERROR_ZERO_RETURN) return {IO::kClosed};
    if (e == SSL_ERROR_WANT_READ) return {IO::kWantRead};
    if (e == SSL_ERROR_WANT_WRITE) return {IO::kWantWrite};
    if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
      if (rc == 0 || errno == 0) return {IO::kClosed};
      return {IO::kFailed, 0, fendral::errors::Newf("cannot read from {}: {}", remote_, pkg::fs::ErrnoText(errno))};
    }
    return {IO::kFailed, 0, TLSError("TLS read failed")};
  }
  if (!unread_.empty()) {
    const size_t n = unread_.size();
    buf->append(unread_);
    unread_.clear();
    return {IO::kDone, n};
  }
  QuickAck(fd_);
  ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n > 0) {
    buf->append(chunk, static_cast<size_t>(n));
    return {IO::kDone, static_cast<size_t>(n)};
  }
  if (n == 0) return {IO::kClosed};
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {IO::kWantRead};
  return {IO::kFailed, 0, fendral::errors::Newf("cannot read from {}: {}", remote_, pkg::fs::ErrnoText(errno))};
}

IO Conn::TryWrite(std::string_view data) {
  if (data.empty()) return {IO::kDone};
  if (ssl_) {
    int rc = SSL_write(ssl_, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 30)));
    if (rc > 0) return {IO::kDone, static_cast<size_t>(rc)};
    int e = SSL_get_error(ssl_, rc);
    if (e == SSL_ERROR_WANT_READ) return {IO::kWantRead};
    if (e == SSL_ERROR_WANT_WRITE) return {IO::kWantWrite};
    if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
      return {IO::kFailed, 0, fendral::errors::Newf("cannot send to {}: {}", remote_, pkg::fs::ErrnoText(errno))};
    }
    return {IO::kFailed, 0, TLSError("TLS write failed")};
  }
  ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
  if (n >= 0) return {IO::kDone, static_cast<size_t>(n)};
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {IO::kWantWrite};
  return {IO::kFailed, 0, fendral::errors::Newf("cannot send to {}: {}", remote_, pkg::fs::ErrnoText(errno))};
}

bool Conn::HasInput() const {
  if (!unread_.empty() || (ssl_ && SSL_has_pending(ssl_) == 1)) return true;
  int n = 0;
  return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0;
}

Error Conn::WriteAll(const pkg::context::Context& ctx, std::string_view data) {
  while (!data.empty()) {
    IO io = TryWrite(data);
    switch (io.status) {
      case IO::kDone:
        data.remove_prefix(io.bytes);
        break;
      case IO::kWantRead:
      case IO::kWantWrite:
        ORU_RETURN_IF_ERROR(Wait(ctx, io.status == IO::kWantRead ? POLLIN : POLLOUT));
        break;
      case IO::kClosed:
        return fendral::errors::Newf("cannot send to {}: connection closed", remote_);
      case IO::kFailed:
        return io.err;
    }
  }
  return nullptr;
}

Result<size_t> Conn::ReadSome(const pkg::context::Context& ctx, std::string* buf) {
  for (;;) {
    IO io = TryRead(buf);
    switch (io.status) {
      case IO::kDone:
        return io.bytes;
      case IO::kClosed:
        return size_t{0};
      case IO::kWantRead:
      case IO::kWantWrite:
        ORU_RETURN_IF_ERROR(Wait(ctx, io.status == IO::kWantRead ? POLLIN : POLLOUT));
        break;
      case IO::kFailed:
        return io.err;
    }
  }
}

Error Conn::Wait(const pkg::context::Context& ctx, short events, std::optional<Clock::time_point> until) {
  for (;;) {
    if (ctx.Done()) return ctx.Err();
    Millis slice(200);
    if (auto deadline = ctx.Deadline()) slice = std::min(slice, Until(*deadline));
    if (until) {
      if (Clock::now() >= *until) return fendral::errors::Plain("timed out");
      slice = std::min(slice, Until(*until));
    }
    pollfd p{fd_, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, slice.count())));
    if (n > 0) return nullptr;
    if (n < 0 && errno != EINTR) {
      return fendral::errors::Newf("cannot wait on the connection: {}", pkg::fs::ErrnoText(errno));
    }
  }
}

Error Conn::TLSError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fendral::errors::Plain(what);
  // The reason alone ("certificate verify failed"), without the library's
  // code and module names.
  const char* reason = ERR_reason_error_string(code);
  if (reason == nullptr) return fendral::errors::Newf("{} (code {:#x})", what, code);
  return fendral::errors::Newf("{}: {}", what, reason);
}

}  // namespace pkg::netconn
