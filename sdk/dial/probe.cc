#include "sdk/dial/probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"

namespace sdk::dial {

namespace {

using Millis = std::chrono::milliseconds;

using Deadline = std::chrono::steady_clock::time_point;

// How long one wait of a connect lasts before the context is looked at again.
constexpr Millis kSlice{100};

// The error number of one non-blocking connect, waited for until `until`:
// 0 on success, ETIMEDOUT when nothing answered, ECANCELED when the context
// ended first.
int ConnectOnce(const pkg::context::Context& ctx, int family, const sockaddr* addr, socklen_t len, Deadline until) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  int err = 0;
  if (::connect(fd, addr, len) != 0) err = errno;
  if (err == EINPROGRESS) {
    pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
    int ready = 0;
    do {
      if (ctx.Done()) break;
      const auto left = std::chrono::duration_cast<Millis>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      ready = ::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
    } while (ready == 0 || (ready < 0 && errno == EINTR));
    if (ready <= 0) {
      err = ctx.Done() ? ECANCELED : ready == 0 ? ETIMEDOUT : errno;
    } else {
      socklen_t size = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
    }
  }
  ::close(fd);
  return err;
}

std::optional<std::string> UnixFailure(const pkg::context::Context& ctx, const std::string& name, bool abstract,
                                       Millis timeout) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An abstract name follows a NUL.
  const size_t offset = abstract ? 1 : 0;
  if (name.empty() || offset + name.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path + offset, name.data(), name.size());
  const auto len = abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())
                            : static_cast<socklen_t>(sizeof addr);
  const int err = ConnectOnce(ctx, AF_UNIX, reinterpret_cast<const sockaddr*>(&addr), len,
                              std::chrono::steady_clock::now() + timeout);
  if (err == 0 || err == ECANCELED) return std::nullopt;
  return ConnectErrorText(err);
}

// Each address that the host of `at` stands for tried in turn until
// `until`; nothing when one takes the connection.
std::optional<std::string> TcpFailure(const pkg::context::Context& ctx, const Target::Address& at, Deadline until) {
  auto found = pkg::netconn::LookupHost(ctx, at.host, std::to_string(at.port), {.until = until});
  if (ctx.Done()) return std::nullopt;
  if (!found.ok()) {
    const auto* failed = fendral::errors::As<pkg::netconn::LookupError>(found.error());
    if (failed && failed->reason() == pkg::netconn::LookupError::kNotFound) return "host name not found";
    if (failed && failed->reason() == pkg::netconn::LookupError::kTimedOut) return "host name lookup timed out";
    return "host name lookup failed";
  }
  std::optional<std::string> last;
  for (const addrinfo* a = found->get(); a != nullptr; a = a->ai_next) {
    if (last && std::chrono::steady_clock::now() >= until) break;
    const int err = ConnectOnce(ctx, a->ai_family, a->ai_addr, a->ai_addrlen, until);
    if (err == 0 || err == ECANCELED) return std::nullopt;
    last = ConnectErrorText(err);
  }
  return last;
}

// A client's connection preface (RFC 9113, section 3.4) with an empty
// SETTINGS frame: what a server answers with its own SETTINGS.
constexpr char kClientPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n\0\0\0\x04\0\0\0\0\0";
// A frame's header: 3 bytes of length, its type, flags, 4 bytes of stream.
constexpr size_t kFrameHeader = 9;
constexpr unsigned char kSettingsFrame = 0x04;

// What the server of an HTTP/2 connection made over `conn` (a TLS one when
// `tls`) sends first: a reason when it is not its settings by `until`,
// nothing when it is or the context ended.
std::optional<std::string> SettingsFailure(const pkg::context::Context& ctx, pkg::netconn::Conn& conn, bool tls,
                                           pkg::context::Clock::time_point until) {
  auto [bounded, cancel] = ctx.WithDeadline(until);
  struct Release {
    pkg::context::CancelFunc fn;
    ~Release() { fn(); }
  } release{cancel};
  constexpr char kSilent[] = "the server sent no HTTP/2 settings";
  constexpr char kClosed[] = "the server closed the connection without sending its HTTP/2 settings";
  if (conn.WriteAll(bounded, std::string_view(kClientPreface, sizeof kClientPreface - 1))) {
    if (ctx.Done()) return std::nullopt;
    if (bounded.Done()) return kSilent;
    return tls ? "the server closed the connection after the TLS handshake" : kClosed;
  }
  std::string got;
  bool ended = false;  // the stream ended or failed before a frame's header came
  while (!ended && got.size() < kFrameHeader) {
    auto n = conn.ReadSome(bounded, &got);
    if (ctx.Done()) return std::nullopt;
    ended = !n.ok() || *n == 0;
  }
  // A server of HTTP/1 answers the preface with its status line.
  if (got.starts_with("HTTP/1.")) return "the server answered in HTTP/1, not HTTP/2";
  if (ended) return bounded.Done() ? kSilent : kClosed;
  if (static_cast<unsigned char>(got[3]) != kSettingsFrame) {
    return "the server's first HTTP/2 frame is not its settings";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ConnectFailure(const pkg::context::Context& ctx, const Target& target,
                                          std::chrono::milliseconds timeout) {
  switch (target.kind) {
    case Target::Kind::kUnixPath:
    case Target::Kind::kUnixAbstract:
      return UnixFailure(ctx, target.socket, target.kind == Target::Kind::kUnixAbstract, timeout);
    case Target::Kind::kHost:
      if (target.LooksUpWithItsOwnServer()) return std::nullopt;
      [[fallthrough]];
    case Target::Kind::kAddresses:
      break;
  }
  // One time for the lookup and all the addresses, not for each.
  const Deadline until = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> last;
  for (const Target::Address& at : target.addresses) {
    if (last && std::chrono::steady_clock::now() >= until) break;
    last = TcpFailure(ctx, at, until);
    if (!last) return std::nullopt;
  }
  return last;
}

std::optional<AttemptFailure> HandshakeFailure(const pkg::context::Context& ctx, pkg::netconn::Conn& conn,
                                               const std::string& server_name, bool tls,
                                               pkg::context::Clock::time_point until) {
  if (tls) {
    // gRPC's own offer; the server must choose it.
    constexpr char kHTTP2[] = "h2";
    fendral::errors::Error err =
        conn.StartTLS(ctx, {.server_name = server_name, .alpn = {kHTTP2}, .skip_verify = true}, until);
    if (ctx.Done()) return std::nullopt;
    if (err) return AttemptFailure{.reason = fendral::errors::TextOf(err)};
    if (conn.ALPN() != kHTTP2) {
      return AttemptFailure{.reason = "the server does not speak HTTP/2: its TLS handshake chose no \"h2\" protocol",
                            .lasting = true};
    }
  }
  if (auto why = SettingsFailure(ctx, conn, tls, until)) return AttemptFailure{.reason = *why};
  return std::nullopt;
}

std::string ConnectErrorText(int errnum) {
  switch (errnum) {
    case ECONNREFUSED:
      return "connection refused";
    case ETIMEDOUT:
      return "no answer";
    case EHOSTUNREACH:
      return "host unreachable";
    case ENETUNREACH:
      return "network unreachable";
    case ECONNRESET:
      return "connection reset";
    case EADDRNOTAVAIL:
      return "address not available";
    case ENOENT:
      return "no such socket";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      return pkg::fs::ErrnoText(errnum);
  }
}

}  // namespace sdk::dial
