#include "cli/pkg/public/compute/serialport/client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/serialport/escape.h"
#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "pkg/netconn/proxy.h"
#include "pkg/ssh/wire.h"

namespace cli::public_::compute::serialport {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = framework::clierrors;

namespace {

Error Errno(const std::string& what) { return fendral::errors::Plain(what + ": " + pkg::fs::ErrnoText(errno)); }

// A connected TCP socket, or the dial's error; the time limit covers the
// host name's lookup and every connect attempt.
Result<int> Dial(const std::string& address, std::chrono::milliseconds limit) {
  auto [host, port] = pkg::netconn::SplitHostPort(address);
  if (port.empty()) port = "22";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ORU_ASSIGN_OR_RETURN(pkg::netconn::AddrList found,
                       pkg::netconn::LookupHost(pkg::context::Context::Background(), host, port, {.until = deadline}));
  Error last = fendral::errors::Plain(fmt::format("cannot connect to {}: no address", address));
  for (addrinfo* a = found.get(); a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = Errno("cannot connect to " + address);
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
      int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready == 0) {
        ::close(fd);
        return fendral::errors::Plain(fmt::format("cannot connect to {}: timed out", address));
      }
      int soerr = 0;
      socklen_t len = sizeof soerr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
      errno = soerr;
      rc = soerr == 0 ? 0 : -1;
    }
    if (rc == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    last = Errno("cannot connect to " + address);
    ::close(fd);
  }
  return last;
}

namespace ssh = ::pkg::ssh;

// The channel's window and largest packet: the console's output is small.
constexpr uint32_t kWindow = 2 * 1024 * 1024;
constexpr uint32_t kMaxPacket = 32 * 1024;

Error Unexpected(std::string_view message) {
  return fendral::errors::Plain(
      fmt::format("unexpected message {} from the gateway", message.empty() ? 0 : static_cast<uint8_t>(message[0])));
}

uint8_t TypeOf(std::string_view message) { return message.empty() ? 0 : static_cast<uint8_t>(message[0]); }

}  // namespace

Client::~Client() = default;

Result<std::unique_ptr<Client>> Client::Connect(const ConnectOptions& options) {
  std::unique_ptr<Client> client(new Client());
  ORU_ASSIGN_OR_RETURN(int fd, Dial(options.address, options.dial_timeout));
  const std::string handshake = fmt::format("the SSH handshake with {} failed", options.address);
  auto transport = ssh::Transport::Start(
      fd, {.version = options.client_version,
           // Asked again at every new key exchange, long after Connect.
           .check_host_key = [keys = options.host_keys](const std::string& blob) { return CheckHostKey(keys, blob); },
           .wait = options.session_timeout});
  if (!transport.ok()) return fendral::errors::Plain(handshake + ": " + transport.error()->Text());
  client->transport_ = std::move(*transport);
  if (Error err = client->Authenticate(options)) return fendral::errors::Plain(handshake + ": " + err->Text());
  return client;
}

Error Client::Authenticate(const ConnectOptions& options) {
  ssh::Transport& t = *transport_;
  ORU_RETURN_IF_ERROR(t.Send(ssh::Builder().Byte(ssh::kMsgServiceRequest).String("ssh-userauth").Take()));
  ORU_ASSIGN_OR_RETURN(std::string accept, t.Receive());
  if (TypeOf(accept) != ssh::kMsgServiceAccept) return Unexpected(accept);

  const Key& key = *options.key;
  const std::string algorithm = key.Algorithm(t.server_sig_algs());
  ssh::Builder request;
  request.Byte(ssh::kMsgUserauthRequest)
      .String(options.user)
      .String("ssh-connection")
      .String("publickey")
      .Bool(true)
      .String(algorithm)
      .String(key.PublicBlob());
  ORU_ASSIGN_OR_RETURN(std::string signature,
                       key.Sign(algorithm, ssh::Builder().String(t.session_id()).Raw(request.data()).data()));
  ORU_RETURN_IF_ERROR(t.Send(request.String(signature).Take()));
  while (true) {
    ORU_ASSIGN_OR_RETURN(std::string reply, t.Receive());
    switch (TypeOf(reply)) {
      case ssh::kMsgUserauthSuccess:
        return nullptr;
      case ssh::kMsgUserauthFailure:
        return fendral::errors::Plain("the gateway refused the key");
      case ssh::kMsgUserauthBanner:
        continue;
      default:
        return Unexpected(reply);
    }
  }
}

bool Client::HandleRequest(std::string_view message, Error* err) {
  ssh::Parser p(message.substr(1));
  uint32_t recipient = 0;
  std::string_view name;
  bool want_reply = false;
  switch (TypeOf(message)) {
    case ssh::kMsgGlobalRequest:
      if (p.String(&name) && p.Bool(&want_reply) && want_reply) {
        *err = transport_->Send(ssh::Builder().Byte(ssh::kMsgRequestFailure).Take());
      }
      return true;
    case ssh::kMsgChannelRequest:
      if (p.U32(&recipient) && p.String(&name) && p.Bool(&want_reply) && want_reply) {
        *err = transport_->Send(ssh::Builder().Byte(ssh::kMsgChannelFailure).U32(remote_id_).Take());
      }
      return true;
    default:
      return false;
  }
}

Error Client::OpenSession() {
  ORU_RETURN_IF_ERROR(transport_->Send(
      ssh::Builder().Byte(ssh::kMsgChannelOpen).String("session").U32(0).U32(kWindow).U32(kMaxPacket).Take()));
  while (true) {
    auto message = transport_->Receive();
    if (!message.ok()) {
      return fendral::errors::Plain("the gateway did not open the session channel: " + message.error()->Text());
    }
    Error err;
    if (HandleRequest(*message, &err)) {
      ORU_RETURN_IF_ERROR(err);
      continue;
    }
    ssh::Parser p(std::string_view(*message).substr(1));
    uint32_t recipient = 0, sender = 0, window = 0, max_packet = 0, reason = 0;
    std::string_view description;
    switch (TypeOf(*message)) {
      case ssh::kMsgChannelOpenConfirmation:
        if (!p.U32(&recipient) || !p.U32(&sender) || !p.U32(&window) || !p.U32(&max_packet) || recipient != 0) {
          return fendral::errors::Plain("the gateway did not open the session channel: malformed confirmation");
        }
        remote_id_ = sender;
        remote_window_ = window;
        open_ = true;
        return nullptr;
      case ssh::kMsgChannelOpenFailure:
        (void)(p.U32(&recipient) && p.U32(&reason) && p.String(&description));
        return fendral::errors::Plain(fmt::format("the gateway did not open the session channel: {}", description));
      default:
        return fendral::errors::Plain("the gateway did not open the session channel: " + Unexpected(*message)->Text());
    }
  }
}

Error Client::Pump(int in_fd, pkg::ioutil2::Writer& out) {
  EscapeFilter escape;
  // One message from the gateway; true when it ends the session.
  auto handle = [&](std::string_view message, Error* result) -> bool {
    Error err;
    if (HandleRequest(message, &err)) {
      if (err && err != ssh::PeerGone()) {
        *result = clierrors::WithMessage(err, "failed to handle stdout");
        return true;
      }
      return err != nullptr;
    }
    ssh::Parser p(message.substr(1));
    uint32_t recipient = 0, code = 0, more = 0;
    std::string_view data;
    const uint8_t type = TypeOf(message);
    switch (type) {
      case ssh::kMsgChannelData:
      case ssh::kMsgChannelExtendedData: {
        const bool extended = type == ssh::kMsgChannelExtendedData;
        if (!p.U32(&recipient) || (extended && !p.U32(&code)) || !p.String(&data)) {
          *result = clierrors::WithMessage(fendral::errors::Plain("malformed channel data from the gateway"),
                                           "failed to handle stdout");
          return true;
        }
        // Of the extended data only the stderr stream is shown.
        if (!extended || code == 1) {
          if (Error write = out.Write(data)) {
            *result = clierrors::WithMessage(write, extended ? "failed to handle stderr" : "failed to handle stdout");
            return true;
          }
          (void)out.Sync();
        }
        consumed_ += static_cast<uint32_t>(data.size());
        if (consumed_ >= kWindow / 2) {
          err =
              transport_->Send(ssh::Builder().Byte(ssh::kMsgChannelWindowAdjust).U32(remote_id_).U32(consumed_).Take());
          consumed_ = 0;
          if (err) return true;  // the gateway has gone: the session is over
        }
        return false;
      }
      case ssh::kMsgChannelWindowAdjust:
        if (p.U32(&recipient) && p.U32(&more)) remote_window_ = std::min<uint64_t>(remote_window_ + more, UINT32_MAX);
        return false;
      case ssh::kMsgChannelEof:
      case ssh::kMsgChannelClose:
        // The gateway has ended the channel: the session is over.
        if (type == ssh::kMsgChannelClose) {
          (void)transport_->Send(ssh::Builder().Byte(ssh::kMsgChannelClose).U32(remote_id_).Take());
          open_ = false;
        }
        return true;
      default:
        return false;
    }
  };

  // One byte to the channel; a gateway that has gone ends the session
  // without an error.
  auto send = [&](unsigned char byte) -> Error {
    Error err = transport_->Send(ssh::Builder()
                                     .Byte(ssh::kMsgChannelData)
                                     .U32(remote_id_)
                                     .String(std::string_view(reinterpret_cast<const char*>(&byte), 1))
                                     .Take());
    if (err == ssh::PeerGone()) return nullptr;
    if (err) {
      return clierrors::WithMessage(
          fendral::errors::Plain(fmt::format("failed to sent data to channel: {}", err->Text())),
          "failed to handle stdin");
    }
    --remote_window_;
    return nullptr;
  };

  std::optional<unsigned char> pending;
  Error result;
  while (true) {
    // Messages that came with earlier ones wait, decoded, in the transport.
    auto message = transport_->Poll();
    if (!message.ok()) {
      if (!transport_->ended()) {
        result = clierrors::WithMessage(
            fendral::errors::Plain("cannot read from the SSH session: " + message.error()->Text()),
            "failed to handle stdout");
      }
      return result;
    }
    if (*message) {
      if (handle(**message, &result)) return result;
      continue;
    }

    if (pending && remote_window_ > 0) {
      if (Error err = send(*pending)) return err;
      pending.reset();
      if (transport_->ended()) return nullptr;
    }
    // A byte waiting for the gateway's window holds the input back.
    pollfd fds[2] = {{.fd = transport_->fd(), .events = POLLIN, .revents = 0},
                     {.fd = in_fd, .events = static_cast<short>(pending ? 0 : POLLIN), .revents = 0}};
    // No timeout: a quiet console is not an ended one.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return clierrors::WithMessage(Errno("cannot wait for the SSH session"), "failed to handle stdout");
    }
    if (fds[0].revents != 0) {
      if (Error err = transport_->Fill()) {
        if (transport_->ended()) return nullptr;
        return clierrors::WithMessage(fendral::errors::Plain("cannot read from the SSH session: " + err->Text()),
                                      "failed to handle stdout");
      }
      continue;
    }
    if (fds[1].revents == 0) continue;
    unsigned char byte = 0;
    ssize_t n = ::read(in_fd, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return clierrors::WithMessage(Errno("cannot read the standard input"), "failed to handle stdin");
    if (n == 0) return clierrors::WithMessage(fendral::errors::EndOfInput(), "failed to handle stdin");
    switch (escape.Feed(byte)) {
      case EscapeFilter::kHold:
        continue;
      case EscapeFilter::kEnd:
        return nullptr;
      case EscapeFilter::kSend:
        break;
    }
    if (remote_window_ == 0) {
      pending = byte;
      continue;
    }
    if (Error err = send(byte)) return err;
    if (transport_->ended()) return nullptr;
  }
}

Error Client::Close() {
  if (!transport_) return nullptr;
  if (!transport_->ended()) {
    // What the gateway is told is a courtesy: it may have gone already.
    if (open_) (void)transport_->Send(ssh::Builder().Byte(ssh::kMsgChannelClose).U32(remote_id_).Take());
    (void)transport_->Send(ssh::Builder().Byte(ssh::kMsgDisconnect).U32(11).String("").String("").Take());
  }
  open_ = false;
  return transport_->Close();
}

RawMode::~RawMode() { (void)Restore(); }

Error RawMode::Enter(int fd) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return Errno("tcgetattr");
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return Errno("tcsetattr");
  fd_ = fd;
  saved_ = saved;
  return nullptr;
}

Error RawMode::Restore() {
  if (fd_ < 0) return nullptr;
  int fd = fd_;
  fd_ = -1;
  if (tcsetattr(fd, TCSANOW, &saved_) != 0) return Errno("tcsetattr");
  return nullptr;
}

}  // namespace cli::public_::compute::serialport
