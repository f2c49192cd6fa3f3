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

// The largest packet the channel takes: the console's output is small.
constexpr uint32_t kMaxPacket = 32 * 1024;
// The number this client gives its one channel.
constexpr uint32_t kLocalChannel = 0;

Error Unexpected(std::string_view message) {
  return fendral::errors::Plain(
      fmt::format("unexpected message {} from the gateway", message.empty() ? 0 : static_cast<uint8_t>(message[0])));
}

uint8_t TypeOf(std::string_view message) { return message.empty() ? 0 : static_cast<uint8_t>(message[0]); }

Error NotOurChannel(uint32_t recipient) {
  return fendral::errors::Plain(fmt::format("the gateway sent a message for channel {}, which is not open", recipient));
}

// Every channel message names its recipient first: it must be the one
// channel, open.
Error CheckRecipient(std::string_view message, bool open) {
  const uint8_t type = TypeOf(message);
  if (type < ssh::kMsgChannelOpenConfirmation || type > ssh::kMsgChannelFailure) return nullptr;
  uint32_t recipient = 0;
  if (!ssh::Parser(message.substr(1)).U32(&recipient)) {
    return fendral::errors::Plain("malformed channel message from the gateway");
  }
  if (!open || recipient != kLocalChannel) return NotOurChannel(recipient);
  return nullptr;
}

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
  client->window_ = options.window;
  if (Error err = client->Authenticate(options)) return fendral::errors::Plain(handshake + ": " + err->Text());
  return client;
}

Error Client::Authenticate(const ConnectOptions& options) {
  ssh::Transport& t = *transport_;
  // The whole sign-in is one step with one deadline.
  const ssh::Transport::Deadline until = t.StepDeadline();
  ORU_RETURN_IF_ERROR(t.Send(ssh::Builder().Byte(ssh::kMsgServiceRequest).String("ssh-userauth").Take()));
  ORU_ASSIGN_OR_RETURN(std::string accept, t.Receive(until));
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
    ORU_ASSIGN_OR_RETURN(std::string reply, t.Receive(until));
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
      if (Error wrong = CheckRecipient(message, open_)) {
        *err = wrong;
      } else if (p.U32(&recipient) && p.String(&name) && p.Bool(&want_reply) && want_reply) {
        *err = transport_->Send(ssh::Builder().Byte(ssh::kMsgChannelFailure).U32(remote_id_).Take());
      }
      return true;
    default:
      return false;
  }
}

Error Client::OpenSession() {
  // Opening the channel is one step with one deadline.
  const ssh::Transport::Deadline until = transport_->StepDeadline();
  local_window_ = window_;
  ORU_RETURN_IF_ERROR(transport_->Send(ssh::Builder()
                                           .Byte(ssh::kMsgChannelOpen)
                                           .String("session")
                                           .U32(kLocalChannel)
                                           .U32(window_)
                                           .U32(kMaxPacket)
                                           .Take()));
  while (true) {
    auto message = transport_->Receive(until);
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
        if (!p.U32(&recipient) || !p.U32(&sender) || !p.U32(&window) || !p.U32(&max_packet)) {
          return fendral::errors::Plain("the gateway did not open the session channel: malformed confirmation");
        }
        if (recipient != kLocalChannel) {
          return fendral::errors::Plain("the gateway did not open the session channel: " +
                                        NotOurChannel(recipient)->Text());
        }
        remote_id_ = sender;
        remote_window_ = window;
        open_ = true;
        return nullptr;
      case ssh::kMsgChannelOpenFailure:
        if (p.U32(&recipient) && recipient != kLocalChannel) {
          return fendral::errors::Plain("the gateway did not open the session channel: " +
                                        NotOurChannel(recipient)->Text());
        }
        (void)(p.U32(&reason) && p.String(&description));
        return fendral::errors::Plain(fmt::format("the gateway did not open the session channel: {}", description));
      default:
        return fendral::errors::Plain("the gateway did not open the session channel: " + Unexpected(*message)->Text());
    }
  }
}

Error Client::SendInSession(const std::string& payload) {
  if (gone_) return nullptr;
  Error err = transport_->Send(payload);
  if (err == ssh::PeerGone()) {
    gone_ = true;
    return nullptr;
  }
  return err;
}

Error Client::StreamError(const Error& err) const {
  const std::string text = transport_->ended() ? "the connection ended before the gateway closed the channel: "
                                               : "cannot read from the SSH session: ";
  return clierrors::WithMessage(fendral::errors::Plain(text + err->Text()), "failed to handle stdout");
}

Result<bool> Client::Handle(std::string_view message, pkg::ioutil2::Writer& out) {
  if (Error err = CheckRecipient(message, open_)) return clierrors::WithMessage(err, "failed to handle stdout");
  Error err;
  if (HandleRequest(message, &err)) {
    if (err == ssh::PeerGone()) {
      gone_ = true;
    } else if (err) {
      return clierrors::WithMessage(err, "failed to handle stdout");
    }
    return false;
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
        return clierrors::WithMessage(fendral::errors::Plain("malformed channel data from the gateway"),
                                      "failed to handle stdout");
      }
      // Both streams count against the window this client granted.
      if (data.size() > local_window_) {
        return clierrors::WithMessage(
            fendral::errors::Plain("the gateway sent more data than the channel's window allows"),
            extended ? "failed to handle stderr" : "failed to handle stdout");
      }
      local_window_ -= static_cast<uint32_t>(data.size());
      // Of the extended data only the stderr stream is shown.
      if (!extended || code == 1) {
        if (Error write = out.Write(data)) {
          return clierrors::WithMessage(write, extended ? "failed to handle stderr" : "failed to handle stdout");
        }
        (void)out.Sync();
      }
      if (local_window_ <= window_ / 2) {
        const uint32_t widen = window_ - local_window_;
        if (Error send =
                SendInSession(ssh::Builder().Byte(ssh::kMsgChannelWindowAdjust).U32(remote_id_).U32(widen).Take())) {
          return clierrors::WithMessage(send, "failed to handle stdout");
        }
        local_window_ = window_;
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
        (void)SendInSession(ssh::Builder().Byte(ssh::kMsgChannelClose).U32(remote_id_).Take());
        open_ = false;
      }
      return true;
    default:
      return false;
  }
}

Error Client::Drain(pkg::ioutil2::Writer& out) {
  const ssh::Transport::Deadline until = transport_->StepDeadline();
  while (true) {
    auto message = transport_->Receive(until);
    if (!message.ok()) return StreamError(message.error());
    ORU_ASSIGN_OR_RETURN(bool over, Handle(*message, out));
    if (over) return nullptr;
  }
}

Error Client::Pump(int in_fd, pkg::ioutil2::Writer& out) {
  EscapeFilter escape;
  // One byte to the channel.
  auto send = [&](unsigned char byte) -> Error {
    Error err = SendInSession(ssh::Builder()
                                  .Byte(ssh::kMsgChannelData)
                                  .U32(remote_id_)
                                  .String(std::string_view(reinterpret_cast<const char*>(&byte), 1))
                                  .Take());
    if (err) {
      return clierrors::WithMessage(
          fendral::errors::Plain(fmt::format("failed to sent data to channel: {}", err->Text())),
          "failed to handle stdin");
    }
    if (!gone_) --remote_window_;
    return nullptr;
  };

  std::optional<unsigned char> pending;
  while (true) {
    if (gone_) return Drain(out);
    // Messages that came with earlier ones wait, decoded, in the transport.
    auto message = transport_->Poll();
    if (!message.ok()) return StreamError(message.error());
    if (*message) {
      ORU_ASSIGN_OR_RETURN(bool over, Handle(**message, out));
      if (over) return nullptr;
      continue;
    }

    if (pending && remote_window_ > 0) {
      ORU_RETURN_IF_ERROR(send(*pending));
      pending.reset();
      continue;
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
      if (Error err = transport_->Fill()) return StreamError(err);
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
    ORU_RETURN_IF_ERROR(send(byte));
  }
}

Error Client::Close() {
  if (!transport_) return nullptr;
  if (!transport_->ended() && !gone_) {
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
