#include "cli/pkg/public/compute/serialport/client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <libssh/callbacks.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/serialport/escape.h"
#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "pkg/netconn/proxy.h"

namespace cli::public_::compute::serialport {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = framework::clierrors;

namespace {

// libssh's default public-key types and the two that an RSA key needs
// against a server that announces its algorithms late.
constexpr char kPublicKeyTypes[] =
    "ssh-ed25519-cert-v01@openssh.com,ecdsa-sha2-nistp521-cert-v01@openssh.com,"
    "ecdsa-sha2-nistp384-cert-v01@openssh.com,ecdsa-sha2-nistp256-cert-v01@openssh.com,"
    "rsa-sha2-512-cert-v01@openssh.com,rsa-sha2-256-cert-v01@openssh.com,"
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256,"
    "ssh-rsa-cert-v01@openssh.com,ssh-rsa";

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

// What failed, then the SSH library's account of the cause.
Error SessionError(ssh_session session, const std::string& what) {
  return fendral::errors::Plain(fmt::format("{}: {}", what, ssh_get_error(session)));
}

// What the poll loop shares with libssh's callbacks.
struct Loop {
  ssh_channel channel = nullptr;
  pkg::ioutil2::Writer* out = nullptr;
  EscapeFilter escape;
  bool done = false;
  Error result;

  void End(Error err) {
    if (done) return;
    done = true;
    result = std::move(err);
  }
};

int OnData(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr, void* userdata) {
  auto* loop = static_cast<Loop*>(userdata);
  if (Error err = loop->out->Write(std::string_view(static_cast<const char*>(data), len))) {
    loop->End(clierrors::WithMessage(err, is_stderr ? "failed to handle stderr" : "failed to handle stdout"));
  } else {
    (void)loop->out->Sync();
  }
  return static_cast<int>(len);
}

void OnEnd(ssh_session, ssh_channel, void* userdata) { static_cast<Loop*>(userdata)->End(nullptr); }

int OnInput(socket_t fd, int revents, void* userdata) {
  auto* loop = static_cast<Loop*>(userdata);
  unsigned char byte = 0;
  ssize_t n = ::read(fd, &byte, 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n < 0) {
    loop->End(clierrors::WithMessage(Errno("cannot read the standard input"), "failed to handle stdin"));
    return 0;
  }
  if (n == 0) {
    loop->End(clierrors::WithMessage(fendral::errors::EndOfInput(), "failed to handle stdin"));
    return 0;
  }
  switch (loop->escape.Feed(byte)) {
    case EscapeFilter::kHold:
      return 0;
    case EscapeFilter::kEnd:
      loop->End(nullptr);
      return 0;
    case EscapeFilter::kSend:
      break;
  }
  int written = ssh_channel_write(loop->channel, &byte, 1);
  if (written == SSH_ERROR) {
    // The gateway has ended the channel: the session is over.
    if (ssh_channel_is_eof(loop->channel) || ssh_channel_is_closed(loop->channel)) {
      loop->End(nullptr);
    } else {
      loop->End(clierrors::WithMessage(
          fendral::errors::Plain(fmt::format("failed to sent data to channel: {}",
                                             ssh_get_error(ssh_channel_get_session(loop->channel)))),
          "failed to handle stdin"));
    }
  } else if (written != 1) {
    loop->End(clierrors::WithMessage(fendral::errors::Plain("partial write to channel"), "failed to handle stdin"));
  }
  return 0;
}

}  // namespace

void LinkGSSAPIStub();

Client::~Client() {
  if (channel_ != nullptr) ssh_channel_free(channel_);
  if (session_ != nullptr) ssh_free(session_);
}

Result<std::unique_ptr<Client>> Client::Connect(const ConnectOptions& options) {
  LinkGSSAPIStub();
  std::unique_ptr<Client> client(new Client());
  ssh_session s = client->session_ = ssh_new();
  if (s == nullptr) return fendral::errors::Plain("cannot set up an SSH session");
  auto [host, port] = pkg::netconn::SplitHostPort(options.address);
  int no = 0;
  // The user's and the system's ssh configuration and known-hosts files
  // play no part: the gateway's keys come from the cloud's list alone.
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(s, SSH_OPTIONS_HOST, host.c_str());
  ssh_options_set(s, SSH_OPTIONS_USER, options.user.c_str());
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  ssh_options_set(s, SSH_OPTIONS_GSSAPI_DELEGATE_CREDENTIALS, &no);
  if (options.session_timeout.count() > 0) {
    long seconds = static_cast<long>(options.session_timeout.count());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &seconds);
  }
  if (ssh_options_set(s, SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES, kPublicKeyTypes) != SSH_OK) {
    return SessionError(s, "cannot set the public key types the SSH session offers");
  }
  ORU_ASSIGN_OR_RETURN(int fd, Dial(options.address, options.dial_timeout));
  // From here the session owns the socket.
  ssh_options_set(s, SSH_OPTIONS_FD, &fd);
  const std::string handshake = fmt::format("the SSH handshake with {} failed", options.address);
  if (ssh_connect(s) != SSH_OK) return SessionError(s, handshake);

  ssh_key server_key = nullptr;
  if (ssh_get_server_publickey(s, &server_key) != SSH_OK) return SessionError(s, handshake);
  Key owned(server_key);
  ORU_ASSIGN_OR_RETURN(PublicKey presented, PublicKeyOf(server_key));
  if (Error err = CheckHostKey(options.host_keys, presented.wire)) {
    return fendral::errors::Plain(handshake + ": " + err->Text());
  }
  int rc = ssh_userauth_publickey(s, nullptr, options.key);
  if (rc != SSH_AUTH_SUCCESS) {
    if (rc == SSH_AUTH_ERROR) return SessionError(s, handshake);
    return fendral::errors::Plain(handshake + ": the gateway refused the key");
  }
  return client;
}

Error Client::OpenSession() {
  channel_ = ssh_channel_new(session_);
  if (channel_ == nullptr) return SessionError(session_, "cannot make an SSH channel");
  if (ssh_channel_open_session(channel_) != SSH_OK) {
    return SessionError(session_, "the gateway did not open the session channel");
  }
  return nullptr;
}

Error Client::Pump(int in_fd, pkg::ioutil2::Writer& out) {
  Loop loop{.channel = channel_, .out = &out};
  ssh_channel_callbacks_struct callbacks{};
  callbacks.userdata = &loop;
  callbacks.channel_data_function = OnData;
  callbacks.channel_eof_function = OnEnd;
  callbacks.channel_close_function = OnEnd;
  ssh_callbacks_init(&callbacks);
  if (ssh_set_channel_callbacks(channel_, &callbacks) != SSH_OK) {
    return SessionError(session_, "cannot watch the SSH channel");
  }

  ssh_event event = ssh_event_new();
  if (event == nullptr) return fendral::errors::Plain("cannot set up the wait for the SSH session");
  ssh_event_add_session(event, session_);
  ssh_event_add_fd(event, in_fd, POLLIN, OnInput, &loop);
  // What came before the callbacks were set waits in the channel's buffers.
  for (int is_stderr : {0, 1}) {
    char buf[4096];
    int n = 0;
    while (!loop.done && (n = ssh_channel_read_nonblocking(channel_, buf, sizeof buf, is_stderr)) > 0) {
      OnData(session_, channel_, buf, static_cast<uint32_t>(n), is_stderr, &loop);
    }
  }
  if (ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_)) loop.End(nullptr);
  while (!loop.done) {
    // No timeout: a quiet console is not an ended one.
    if (ssh_event_dopoll(event, -1) == SSH_ERROR) {
      if (ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_) || !ssh_is_connected(session_)) {
        loop.End(nullptr);
      } else {
        loop.End(
            clierrors::WithMessage(SessionError(session_, "cannot read from the SSH session"), "failed to handle stdout"));
      }
    }
  }
  ssh_event_remove_fd(event, in_fd);
  ssh_event_remove_session(event, session_);
  ssh_event_free(event);
  ssh_remove_channel_callbacks(channel_, &callbacks);
  return loop.result;
}

Error Client::Close() {
  if (channel_ != nullptr) {
    ssh_channel_close(channel_);
    ssh_channel_free(channel_);
    channel_ = nullptr;
  }
  ssh_disconnect(session_);
  return nullptr;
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
