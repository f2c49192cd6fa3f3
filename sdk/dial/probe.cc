#include "sdk/dial/probe.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "sdk/dial/name_server.h"

namespace sdk::dial {

namespace {

using Millis = std::chrono::milliseconds;

using Deadline = std::chrono::steady_clock::time_point;

// How long one wait of a connect lasts before the context is looked at again.
constexpr Millis kSlice{100};

// The error number of one non-blocking connect, waited for until `until`:
// 0 on success, with the connected socket in `connected`; ETIMEDOUT when
// nothing answered, ECANCELED when the context ended first.
int ConnectOnce(const pkg::context::Context& ctx, int family, const sockaddr* addr, socklen_t len, Deadline until,
                int* connected) {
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
  if (err == 0) {
    *connected = fd;
    return 0;
  }
  ::close(fd);
  return err;
}

// What lies beyond a connect that was made, by `until`, the end of the
// address's own time: the handshakes, or nothing.
using Beyond = std::function<std::optional<AttemptFailure>(std::unique_ptr<pkg::netconn::Conn> conn, Deadline until)>;

// Attempts at addresses in the channel's order, each a connect and then
// what lies beyond it, all within one time that each address takes its own
// share of: the first that passes ends them, and the failure is the last
// attempt's, lasting when every attempt's is.
class Attempts {
 public:
  // `addresses`: how many there are to try, a name counted as one until it
  // is looked up.
  Attempts(const pkg::context::Context& ctx, Deadline until, size_t addresses, Beyond beyond)
      : ctx_(ctx), until_(until), left_(addresses), beyond_(std::move(beyond)) {}

  // Whether there is more to learn: none passed, the context lives, and
  // time is left (the first attempt is made in any case).
  bool Going() const { return !ended_ && !ctx_.Done() && (!last_ || std::chrono::steady_clock::now() < until_); }

  // The end of the next address's (or lookup's) own time: an even share of
  // the time left among the addresses left, so that one that never answers
  // leaves the later ones theirs, and one that fails at once hands its share
  // on.
  Deadline Share() const {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until_) return until_;
    return now + (until_ - now) / static_cast<long>(std::max<size_t>(left_, 1));
  }

  // A lookup of the address counted next gave `found` to try in its place.
  void LookedUp(size_t found) { left_ = left_ - std::min<size_t>(left_, 1) + found; }

  void Connect(int family, const sockaddr* addr, socklen_t len, std::string remote) {
    const Deadline own = Share();
    if (left_ > 0) --left_;
    int fd = -1;
    const int err = ConnectOnce(ctx_, family, addr, len, own, &fd);
    if (err == ECANCELED) {
      ended_ = true;
    } else if (err != 0) {
      Failed({.reason = ConnectErrorText(err)});
    } else if (auto failure = beyond_(pkg::netconn::Conn::Adopt(fd, std::move(remote)), own)) {
      Failed(*failure);
    } else {
      ended_ = true;  // passed, or the context ended
    }
  }

  void Failed(AttemptFailure failure) {
    lasting_ = lasting_ && failure.lasting;
    last_ = std::move(failure);
  }

  std::optional<AttemptFailure> Failure() const {
    if (ended_ || ctx_.Done() || !last_) return std::nullopt;
    return AttemptFailure{.reason = last_->reason, .lasting = lasting_};
  }

  const pkg::context::Context& ctx() const { return ctx_; }

 private:
  const pkg::context::Context& ctx_;
  Deadline until_;
  size_t left_;
  Beyond beyond_;
  bool ended_ = false;
  bool lasting_ = true;
  std::optional<AttemptFailure> last_;
};

void AttemptUnix(Attempts& attempts, const std::string& name, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An abstract name follows a NUL.
  const size_t offset = abstract ? 1 : 0;
  if (name.empty() || offset + name.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path + offset, name.data(), name.size());
  const auto len = abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())
                            : static_cast<socklen_t>(sizeof addr);
  attempts.Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&addr), len, name);
}

// Why a lookup gave no address, in the words of an attempt's failure; for
// the target's own name server with why it failed, which is in the tool's
// own words.
std::string LookupFailureText(const fendral::errors::Error& err, bool own_server) {
  const auto* failed = fendral::errors::As<pkg::netconn::LookupError>(err);
  if (failed && failed->reason() == pkg::netconn::LookupError::kNotFound) return "host name not found";
  if (failed && failed->reason() == pkg::netconn::LookupError::kTimedOut) return "host name lookup timed out";
  if (failed && own_server && !failed->detail().empty()) return "host name lookup failed: " + failed->detail();
  return "host name lookup failed";
}

// The addresses of `at` as the system's lookup gives them, by `until`.
fendral::errors::Result<std::vector<sockaddr_storage>> SystemLookup(const pkg::context::Context& ctx,
                                                                    const Target::Address& at, Deadline until) {
  auto found = pkg::netconn::LookupHost(ctx, at.host, std::to_string(at.port), {.until = until});
  if (!found.ok()) return found.error();
  std::vector<sockaddr_storage> addresses;
  for (const addrinfo* a = found->get(); a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    addresses.push_back(address);
  }
  return addresses;
}

// Each address that the host of `at` stands for, in turn: as the system
// looks it up, or as `name_server` gives it when there is one.
void AttemptTcp(Attempts& attempts, const Target::Address& at, const std::string& name_server) {
  auto found = name_server.empty() ? SystemLookup(attempts.ctx(), at, attempts.Share())
                                   : AskNameServer(attempts.ctx(), name_server, at.host, at.port, attempts.Share());
  if (attempts.ctx().Done()) return;
  attempts.LookedUp(found.ok() ? found->size() : 0);
  if (!found.ok()) return attempts.Failed({.reason = LookupFailureText(found.error(), !name_server.empty())});
  for (const sockaddr_storage& a : *found) {
    if (!attempts.Going()) return;
    const socklen_t len = a.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    attempts.Connect(a.ss_family, reinterpret_cast<const sockaddr*>(&a), len, at.HostPort());
  }
}

// How many addresses `target` stands for before any lookup.
size_t AddressCount(const Target& target) {
  return target.kind == Target::Kind::kAddresses ? target.addresses.size() : 1;
}

// Each address `target` stands for.
void AttemptTarget(Attempts& attempts, const Target& target) {
  switch (target.kind) {
    case Target::Kind::kUnixPath:
    case Target::Kind::kUnixAbstract:
      AttemptUnix(attempts, target.socket, target.kind == Target::Kind::kUnixAbstract);
      return;
    case Target::Kind::kHost:
    case Target::Kind::kAddresses:
      break;
  }
  // Only a name is asked of the target's own name server.
  const std::string name_server = target.LooksUpWithItsOwnServer() ? target.name_server : std::string();
  for (const Target::Address& at : target.addresses) {
    if (!attempts.Going()) return;
    AttemptTcp(attempts, at, name_server);
  }
}

// A client's connection preface (RFC 9113, section 3.4) with an empty
// SETTINGS frame: what a server answers with its own SETTINGS.
constexpr char kClientPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n\0\0\0\x04\0\0\0\0\0";
// A frame's header: 3 bytes of length, its type, flags, 4 bytes of stream.
constexpr size_t kFrameHeader = 9;
constexpr unsigned char kSettingsFrame = 0x04;

// What the server of an HTTP/2 connection made over `conn` (a TLS one when
// `tls`) sends first: a failure when it is not its settings by `until`, a
// lasting one when it answers in HTTP/1; nothing when it is its settings
// or the context ended.
std::optional<AttemptFailure> SettingsFailure(const pkg::context::Context& ctx, pkg::netconn::Conn& conn, bool tls,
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
    if (bounded.Done()) return AttemptFailure{.reason = kSilent};
    return AttemptFailure{.reason = tls ? "the server closed the connection after the TLS handshake" : kClosed};
  }
  std::string got;
  bool ended = false;  // the stream ended or failed before a frame's header came
  while (!ended && got.size() < kFrameHeader) {
    auto n = conn.ReadSome(bounded, &got);
    if (ctx.Done()) return std::nullopt;
    ended = !n.ok() || *n == 0;
  }
  // A server of HTTP/1 answers the preface with its status line, and
  // every later attempt alike.
  if (got.starts_with("HTTP/1.")) {
    return AttemptFailure{.reason = "the server answered in HTTP/1, not HTTP/2", .lasting = true};
  }
  if (ended) return AttemptFailure{.reason = bounded.Done() ? kSilent : kClosed};
  if (static_cast<unsigned char>(got[3]) != kSettingsFrame) {
    return AttemptFailure{.reason = "the server's first HTTP/2 frame is not its settings"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ConnectFailure(const pkg::context::Context& ctx, const Target& target,
                                          std::chrono::milliseconds timeout) {
  Attempts attempts(ctx, std::chrono::steady_clock::now() + timeout, AddressCount(target),
                    [](std::unique_ptr<pkg::netconn::Conn>, Deadline) { return std::nullopt; });
  AttemptTarget(attempts, target);
  if (auto failure = attempts.Failure()) return failure->reason;
  return std::nullopt;
}

std::optional<AttemptFailure> ChannelAttemptFailure(const pkg::context::Context& ctx, const Target& target,
                                                    const std::vector<Target>& dialled, bool tls,
                                                    pkg::context::Clock::time_point until) {
  // The name the channel's TLS gives the server.
  const std::string server_name = target.addresses.empty() ? target.authority : target.addresses.front().host;
  size_t addresses = dialled.empty() ? AddressCount(target) : 0;
  for (const Target& at : dialled) addresses += AddressCount(at);
  Attempts attempts(ctx, until, addresses, [&](std::unique_ptr<pkg::netconn::Conn> conn, Deadline own) {
    return HandshakeFailure(ctx, *conn, server_name, tls, own);
  });
  if (dialled.empty()) AttemptTarget(attempts, target);
  for (const Target& at : dialled) {
    if (!attempts.Going()) break;
    AttemptTarget(attempts, at);
  }
  return attempts.Failure();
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
    if (err && conn.PeerAlert() == pkg::netconn::kAlertNoApplicationProtocol) {
      return AttemptFailure{.reason = "the server does not speak HTTP/2: its TLS handshake refused the \"h2\" protocol",
                            .lasting = true};
    }
    if (err) return AttemptFailure{.reason = fendral::errors::TextOf(err)};
    if (conn.ALPN() != kHTTP2) {
      return AttemptFailure{.reason = "the server does not speak HTTP/2: its TLS handshake chose no \"h2\" protocol",
                            .lasting = true};
    }
  }
  return SettingsFailure(ctx, conn, tls, until);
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
