/*
 * Opens TCP connections that respect a context's deadline and cancellation. DialContext splits the
 * address, looks up the host and tries the addresses found one after another through ConnectOne.
 * The first socket to connect is handed to a SocketConn, which owns it from then on; on failure
 * ConnectOne closes its own socket, and the caller gets the last error.
 */
#include "cli/pkg/mdserver/dialer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "pkg/strutil/quote.h"

namespace cli::mdserver {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using SteadyClock = pkg::context::Clock;

// Owns the descriptor: the destructor closes it, and the -1 left by Close makes a second call do
// nothing, so a reused descriptor number is not closed by mistake.
class SocketConn : public Conn {
 public:
  explicit SocketConn(int fd) : fd_(fd) {}
  ~SocketConn() override { Close(); }
  Error Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return nullptr;
  }

 private:
  int fd_;
};

struct HostPort {
  std::string host;
  std::string port;
};

Result<HostPort> SplitHostPort(std::string_view address) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:80" gives
  // host "::1" and port "80".
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return fendral::errors::Plain("the address has no port");
  }
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return HostPort{std::string(host), std::string(address.substr(colon + 1))};
}

// Connects one socket to addr, polling until ctx ends. Returns the socket or
// the text of the failure.
Result<int> ConnectOne(const pkg::context::Context& ctx, const addrinfo& addr) {
  int fd = ::socket(addr.ai_family, addr.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, addr.ai_protocol);
  if (fd < 0) return fendral::errors::Plain("cannot open a socket: " + pkg::fs::ErrnoText(errno));
  if (::connect(fd, addr.ai_addr, addr.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    // Saved first because close may overwrite errno.
    int saved = errno;
    ::close(fd);
    return fendral::errors::Plain(pkg::fs::ErrnoText(saved));
  }
  while (true) {
    if (ctx.Done()) {
      ::close(fd);
      return ctx.Err() == pkg::context::Canceled() ? fendral::errors::Plain("canceled")
                                                   : fendral::errors::Plain("timed out");
    }
    // Wake up at the deadline, and now and then to notice a cancellation.
    int wait_ms = 100;
    if (auto deadline = ctx.Deadline()) {
      // Rounded up so that 0.4 ms left waits 1 ms instead of spinning on zero waits; a deadline
      // already past is clamped to 0.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 100));
    }
    pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
    int ready = ::poll(&p, 1, wait_ms);
    // An interrupted or timed-out poll falls through to the loop's start, where the context is
    // checked again.
    if (ready < 0 && errno != EINTR) {
      int saved = errno;
      ::close(fd);
      return fendral::errors::Plain("cannot wait on the connection: " + pkg::fs::ErrnoText(saved));
    }
    if (ready > 0) {
      // Readiness only says that the attempt has finished; SO_ERROR tells whether it succeeded.
      int so_error = 0;
      socklen_t len = sizeof so_error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
      if (so_error == 0) return fd;
      ::close(fd);
      return fendral::errors::Plain(pkg::fs::ErrnoText(so_error));
    }
  }
}

}  // namespace

Result<std::unique_ptr<Conn>> TcpDialer::DialContext(const pkg::context::Context& ctx, std::string_view network,
                                                     std::string_view address) {
  std::string prefix = "cannot connect to " + std::string(address) + ": ";
  int family;
  if (network == "tcp") {
    family = AF_UNSPEC;
  } else if (network == "tcp4") {
    family = AF_INET;
  } else if (network == "tcp6") {
    family = AF_INET6;
  } else {
    return fendral::errors::Plain(prefix + "unknown network " + pkg::strutil::Quote(network));
  }
  auto hp = SplitHostPort(address);
  if (!hp.ok()) return fendral::errors::Plain(prefix + hp.error()->Text());

  auto found = pkg::netconn::LookupHost(ctx, hp->host, hp->port, {.family = family});
  if (!found.ok()) return fendral::errors::Plain(prefix + found.error()->Text());
  Error last;
  for (addrinfo* a = found->get(); a; a = a->ai_next) {
    auto fd = ConnectOne(ctx, *a);
    if (fd.ok()) return std::unique_ptr<Conn>(std::make_unique<SocketConn>(*fd));
    last = fd.error();
    // Once the context has ended, further addresses could not be waited for, so the loop stops
    // with this error.
    if (ctx.Done()) break;
  }
  return fendral::errors::Plain(prefix + (last ? last->Text() : "no addresses"));
}

}  // namespace cli::mdserver
