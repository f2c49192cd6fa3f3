// One client connection over TCP (or a Unix socket), plain or TLS, for the
// tool's own small protocol clients (HTTP, MQTT) and the SDK's dialer:
// dialling with a time-out, the TLS handshake
// against the system's roots or exactly a given pool, with the server's name
// checked, and non-blocking reads and writes for an event loop, besides
// blocking forms that wait while a context lives. Error texts read like
// "cannot connect to 127.0.0.1:8883: connection refused".
//
//   ORU_ASSIGN_OR_RETURN(auto conn, Conn::Dial(ctx, "127.0.0.1", 8883, 2s));
//   ORU_RETURN_IF_ERROR(conn->StartTLS(ctx, {.roots = pool, .server_name = "127.0.0.1"}, until));
//   ORU_RETURN_IF_ERROR(conn->WriteAll(ctx, bytes));
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/netconn/tls.h"

namespace pkg::netconn {

using Millis = std::chrono::milliseconds;
using Clock = pkg::context::Clock;

struct TLSConfig {
  // Trusted roots: exactly these when set, else those of the tool's one
  // rule (server_roots.h).
  std::shared_ptr<const CertPool> roots;
  // The client's certificate, offered when the server asks for one.
  std::shared_ptr<const KeyPair> client_cert;
  // The name the server's certificate must carry (ExpectServerName of
  // chain_verifier.h): a DNS name or an IP address (sent as SNI only when it
  // is a name, without a final dot).
  std::string server_name;
  // The application protocols offered, in order of preference ("h2").
  std::vector<std::string> alpn;
  // Takes whatever certificate the server shows: for a handshake that only
  // learns what the server agrees to, never for one that carries data.
  bool skip_verify = false;
};

// The outcome of one non-blocking read or write.
struct IO {
  enum Status { kDone, kWantRead, kWantWrite, kClosed, kFailed };
  Status status = kDone;
  size_t bytes = 0;
  fendral::errors::Error err;  // with kFailed
};

class Conn {
 public:
  // Connects to the first address of the host that answers within the
  // time-out (or before the context ends), which covers the lookup of a
  // host name too (LookupHost). The socket is non-blocking.
  static fendral::errors::Result<std::unique_ptr<Conn>> Dial(const pkg::context::Context& ctx,
                                                             const std::string& host, int port, Millis timeout);
  // Connects to the Unix socket at `path`, as Dial does.
  static fendral::errors::Result<std::unique_ptr<Conn>> DialUnix(const pkg::context::Context& ctx,
                                                                 const std::string& path, Millis timeout);
  // Takes over `fd`, a connected non-blocking stream socket to `remote`.
  static std::unique_ptr<Conn> Adopt(int fd, std::string remote);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // The TLS handshake, bounded by `until` and the context.
  fendral::errors::Error StartTLS(const pkg::context::Context& ctx, const TLSConfig& config,
                                  Clock::time_point until);

  // Puts bytes already read from the peer (what a proxy sent after its
  // answer) back in front of the stream: every read, the TLS handshake's
  // too, gives them first.
  void Unread(std::string bytes);
  // Whether bytes put back by Unread wait to be read: the socket need not
  // be readable for the next read to give something.
  bool HasUnread() const { return !unread_.empty(); }

  // One non-blocking read, appended to buf; kClosed at the end of the stream.
  IO TryRead(std::string* buf);
  // One non-blocking write of a prefix of data (over TLS too, a record at a
  // time); after kWantRead or kWantWrite, the next write starts with the
  // same bytes, wherever they are held by then.
  IO TryWrite(std::string_view data);
  // Whether bytes have arrived that no read has taken yet: in the socket,
  // in the TLS layer, or put back by Unread. The end of the stream alone
  // is none.
  bool HasInput() const;

  // Blocking forms that wait while the context lives.
  fendral::errors::Error WriteAll(const pkg::context::Context& ctx, std::string_view data);
  // Appends what arrives to buf; 0 at the end of the stream.
  fendral::errors::Result<size_t> ReadSome(const pkg::context::Context& ctx, std::string* buf);

  int fd() const { return fd_; }
  bool tls() const { return ssl_ != nullptr; }
  // The application protocol the TLS handshake agreed on; empty for none.
  std::string ALPN() const;
  // The alert the server ended a failed TLS handshake with (its number:
  // kAlertNoApplicationProtocol, ...); none when it sent none.
  std::optional<int> PeerAlert() const { return peer_alert_; }
  // "127.0.0.1:8883", the address connected to (a Unix socket's path).
  const std::string& remote() const { return remote_; }

 private:
  Conn(int fd, std::string remote) : fd_(fd), remote_(std::move(remote)) {}
  // Waits until the socket is ready for `events`, the context ends or
  // `until` passes.
  fendral::errors::Error Wait(const pkg::context::Context& ctx, short events,
                              std::optional<Clock::time_point> until = std::nullopt);
  fendral::errors::Error TLSError(const char* what);
  // Waits for the connect of the non-blocking socket to end: null when it
  // was made, else why not, read like "cannot connect to <remote>: ...".
  fendral::errors::Error FinishConnect(const pkg::context::Context& ctx, Clock::time_point until);

  int fd_ = -1;
  std::string remote_;
  std::string unread_;
  SSL_CTX* tls_ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::optional<int> peer_alert_;
};

// The alert of a server that takes none of the application protocols offered.
inline constexpr int kAlertNoApplicationProtocol = 120;

// Whether the text is an IPv4 or IPv6 address.
bool IsIPAddress(const std::string& host);

}  // namespace pkg::netconn
