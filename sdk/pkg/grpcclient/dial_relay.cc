#include "sdk/pkg/grpcclient/dial_relay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/proxy.h"
#include "pkg/strutil/quote.h"

namespace sdk::grpcclient {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

// The most bytes held for one direction of a relayed connection: a side is
// read only while the bytes it sent before have room.
constexpr size_t kMaxBuffered = 64 * 1024;
// Relayed connections at one time. The runtime opens one per attempt.
constexpr int kMaxConnections = 8;
// How long stopping waits for the relayed connections and dials to end.
constexpr std::chrono::seconds kStopWait{2};
// How long the accept loop rests after a failed accept (no descriptor left,
// say) before it tries again.
constexpr int kAcceptRestMs = 100;
// How many of the first bytes an error about them shows.
constexpr size_t kShownBytes = 16;

}  // namespace

struct DialRelay::State {
  Options options;
  std::string name;
  int listen_fd = -1;
  // Readable once the relay stops.
  int stop_fd = -1;
  pkg::context::Context ctx;
  pkg::context::CancelFunc cancel;

  mutable std::mutex mu;
  std::condition_variable ended;
  int active = 0;
  Error last_error;

  ~State() {
    if (listen_fd >= 0) ::close(listen_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  void SetLastError(Error err) {
    std::lock_guard lock(mu);
    last_error = std::move(err);
  }
};

namespace {

using State = DialRelay::State;

// Whether the first bytes from the server can start a TLS exchange: a
// handshake record or an alert.
bool StartsTLS(std::string_view bytes) { return bytes[0] == 0x16 || bytes[0] == 0x15; }

// Copies bytes between the runtime's connection and the dialled one until
// either side ends (what the other has still to get is handed on first) or
// the relay stops. An error only for a tunnel that does not lead to a TLS
// server: one that gives other bytes first, or that closes first.
Error Pump(const State& st, int client, pkg::netconn::Conn& up) {
  std::string to_client, to_up;
  bool checked = !st.options.tls;
  bool client_eof = false, up_eof = false;
  char chunk[16384];
  for (;;) {
    if ((client_eof && to_up.empty()) || (up_eof && to_client.empty())) return nullptr;
    const bool read_client = !client_eof && to_up.size() < kMaxBuffered;
    const bool read_up = !up_eof && to_client.size() < kMaxBuffered;
    const short client_events = static_cast<short>((read_client ? POLLIN : 0) | (to_client.empty() ? 0 : POLLOUT));
    const short up_events = static_cast<short>((read_up ? POLLIN : 0) | (to_up.empty() ? 0 : POLLOUT));
    // A side with nothing to wait for is left out, so that its hang-up
    // does not wake the loop again and again.
    pollfd p[3] = {{client_events ? client : -1, client_events, 0},
                   {up_events ? up.fd() : -1, up_events, 0},
                   {st.stop_fd, POLLIN, 0}};
    const bool unread = read_up && up.HasUnread();
    if (::poll(p, 3, unread ? 0 : -1) < 0 && errno != EINTR) return nullptr;
    if (p[2].revents != 0) return nullptr;
    if (read_up && (unread || p[1].revents != 0)) {
      const pkg::netconn::IO io = up.TryRead(&to_client);
      if (io.status == pkg::netconn::IO::kClosed || io.status == pkg::netconn::IO::kFailed) up_eof = true;
      if (!checked && !to_client.empty()) {
        checked = true;
        if (!StartsTLS(to_client)) {
          std::string head = to_client.substr(0, kShownBytes);
          if (to_client.size() > kShownBytes) pkg::logutil::HideCutSecret(&head);
          return fendral::errors::Newf("the connection to {} does not lead to a TLS server: it begins with {}",
                                       st.options.address, pkg::strutil::Quote(head));
        }
      }
      if (!checked && up_eof) {
        return fendral::errors::Newf("the proxy closed the tunnel to {} before the TLS handshake", st.options.address);
      }
    }
    if (read_client && p[0].revents != 0) {
      const ssize_t n = ::recv(client, chunk, std::min(sizeof chunk, kMaxBuffered - to_up.size()), 0);
      if (n > 0) {
        to_up.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        client_eof = true;
      }
    }
    if (!to_client.empty()) {
      const ssize_t n = ::send(client, to_client.data(), to_client.size(), MSG_NOSIGNAL);
      if (n > 0) {
        to_client.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return nullptr;
      }
    }
    if (!to_up.empty()) {
      const pkg::netconn::IO io = up.TryWrite(to_up);
      if (io.status == pkg::netconn::IO::kDone) to_up.erase(0, io.bytes);
      if (io.status == pkg::netconn::IO::kClosed || io.status == pkg::netconn::IO::kFailed) return nullptr;
    }
  }
}

// One connection of the runtime: dials, then relays. The error of a failed
// dial is kept before the runtime's connection closes, so that whoever
// waits for the channel sees it when the channel's attempt fails.
void Serve(State& st, int client) {
  auto [ctx, cancel] =
      st.options.dial_timeout.count() > 0 ? st.ctx.WithTimeout(st.options.dial_timeout) : st.ctx.WithCancel();
  auto conn = st.options.dialer(ctx, st.options.address);
  cancel();
  if (!conn.ok()) {
    st.SetLastError(conn.error());
    return;
  }
  st.SetLastError(nullptr);
  if (Error err = Pump(st, client, **conn)) st.SetLastError(err);
}

// Whether the peer of an accepted connection is this process.
bool FromThisProcess(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid == ::getpid();
}

void AcceptLoop(const std::shared_ptr<State>& st) {
  for (;;) {
    pollfd p[2] = {{st->listen_fd, POLLIN, 0}, {st->stop_fd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents != 0) return;
    if (p[0].revents == 0) continue;
    const int client = ::accept4(st->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
        // The waiting dial learns why its connection is not taken.
        st->SetLastError(fendral::errors::Newf("the connection relay cannot take a connection: {}",
                                               pkg::fs::ErrnoText(errno)));
        pollfd rest{st->stop_fd, POLLIN, 0};
        ::poll(&rest, 1, kAcceptRestMs);
      }
      continue;
    }
    {
      std::lock_guard lock(st->mu);
      if (!FromThisProcess(client) || st->active >= kMaxConnections) {
        ::close(client);
        continue;
      }
      ++st->active;
    }
    auto done = [st, client] {
      ::close(client);
      std::lock_guard lock(st->mu);
      --st->active;
      st->ended.notify_all();
    };
    try {
      std::thread([st, client, done] {
        Serve(*st, client);
        done();
      }).detach();
    } catch (const std::system_error&) {
      st->SetLastError(fendral::errors::Plain("the connection relay cannot take a connection: no thread could be started"));
      done();
    }
  }
}

Result<std::string> RandomName() {
  unsigned char bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    return fendral::errors::Newf("cannot make the name of the connection relay: {}", pkg::fs::ErrnoText(errno));
  }
  std::string name = "oru-relay-";
  for (unsigned char b : bytes) name += fmt::format("{:02x}", b);
  return name;
}

}  // namespace

DialRelay::DialRelay(std::shared_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<DialRelay>> DialRelay::Start(Options options) {
  auto st = std::make_shared<State>();
  st->options = std::move(options);
  ORU_ASSIGN_OR_RETURN(st->name, RandomName());
  auto fail = [](std::string_view what) {
    return fendral::errors::Newf("cannot set up the connection relay: {}: {}", what, pkg::fs::ErrnoText(errno));
  };
  st->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (st->stop_fd < 0) return fail("eventfd");
  st->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (st->listen_fd < 0) return fail("socket");
  // An abstract name: a NUL, then the name, as long as the runtime takes it.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, st->name.data(), st->name.size());
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + st->name.size());
  if (::bind(st->listen_fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) return fail("bind");
  if (::listen(st->listen_fd, kMaxConnections) != 0) return fail("listen");
  std::tie(st->ctx, st->cancel) = pkg::context::Context::Background().WithCancel();

  std::unique_ptr<DialRelay> relay(new DialRelay(st));
  try {
    relay->accept_ = std::thread([st] { AcceptLoop(st); });
  } catch (const std::system_error&) {
    return fendral::errors::Plain("cannot set up the connection relay: no thread could be started");
  }
  return relay;
}

DialRelay::~DialRelay() {
  const uint64_t one = 1;
  (void)!::write(state_->stop_fd, &one, sizeof one);
  state_->cancel();
  if (accept_.joinable()) accept_.join();
  std::unique_lock lock(state_->mu);
  state_->ended.wait_for(lock, kStopWait, [this] { return state_->active == 0; });
}

std::string DialRelay::ChannelTarget() const { return "unix-abstract:" + state_->name; }

Error DialRelay::LastDialError() const {
  std::lock_guard lock(state_->mu);
  return state_->last_error;
}

std::optional<dial::AttemptFailure> DialRelay::Probe(const pkg::context::Context& ctx,
                                                     std::chrono::milliseconds timeout) const {
  const auto until = pkg::context::Clock::now() + timeout;
  auto [bounded, cancel] = ctx.WithDeadline(until);
  auto conn = state_->options.dialer(bounded, state_->options.address);
  std::optional<dial::AttemptFailure> failure;
  if (!conn.ok()) {
    if (!ctx.Done()) failure = dial::AttemptFailure{.reason = fendral::errors::TextOf(conn.error())};
  } else {
    failure = dial::HandshakeFailure(ctx, **conn, pkg::netconn::SplitHostPort(state_->options.address).first,
                                     state_->options.tls, until);
  }
  cancel();
  return failure;
}

}  // namespace sdk::grpcclient
