// The serial console's SSH client: a dial with a time limit, the handshake
// with the gateway's host key checked against the published list, public-key
// authentication with one key or certificate, one "session" channel, and the
// session itself: one poll loop on the calling thread over the connection
// and standard input.
//
//   ORU_ASSIGN_OR_RETURN(auto client, Client::Connect({.address = ..., .user = ..., .key = &key, ...}));
//   ORU_RETURN_IF_ERROR(client->OpenSession());
//   ORU_RETURN_IF_ERROR(client->Pump(STDIN_FILENO, deps.Stdout()));
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/ssh/transport.h"

namespace cli::public_::compute::serialport {

struct ConnectOptions {
  std::string address;  // "host:port"
  std::string user;
  const Key* key = nullptr;            // the private key, a certificate attached or not
  std::vector<std::string> host_keys;  // accepted wire forms
  // The version line sent to the gateway, "SSH-2.0-..." without a line end.
  std::string client_version;
  // The limit of the dial alone: the host name's lookup and the connect.
  std::chrono::milliseconds dial_timeout{20000};
  // The longest each set-up step may take as a whole: the version
  // exchange, a key exchange, the authentication, the opening of the
  // channel. The session's poll loop has no limit: a quiet console is not
  // an ended one.
  std::chrono::milliseconds session_timeout{30000};
  // The channel's receive window: what the gateway may send before this
  // client widens it, which it does once half is used. The console's
  // output is small.
  uint32_t window = 2 * 1024 * 1024;
};

// Not thread-safe.
class Client {
 public:
  ~Client();
  // Dials, checks the host key after the handshake and authenticates.
  static fendral::errors::Result<std::unique_ptr<Client>> Connect(const ConnectOptions& options);
  // Opens the one "session" channel; no request is sent on it.
  fendral::errors::Error OpenSession();
  // Standard input to the channel one byte at a time through the escape
  // sequence; the channel's data and extended data to `out`. Ends with no
  // error on the escape sequence or the channel's end or close; the end of
  // the input is the error "failed to handle stdin" with the end-of-input
  // text. The connection ending any other way (mid-packet, without the
  // channel's close, a reset, a disconnect), a message for another channel
  // and data beyond the window are errors.
  fendral::errors::Error Pump(int in_fd, pkg::ioutil2::Writer& out);
  // Closes the channel and the connection; a failure is only a warning for
  // the caller.
  fendral::errors::Error Close();

 private:
  Client() = default;
  fendral::errors::Error Authenticate(const ConnectOptions& options);
  // A message that the session and its set-up handle alike: the answer to
  // a request that wants one. False when the message is none of those.
  bool HandleRequest(std::string_view message, fendral::errors::Error* err);
  // One message of the session: true when it ends the session (the
  // gateway closed the channel); a send that finds the connection gone
  // sets gone_.
  fendral::errors::Result<bool> Handle(std::string_view message, pkg::ioutil2::Writer& out);
  // Sends during the session; the connection found gone is no error here
  // but sets gone_.
  fendral::errors::Error SendInSession(const std::string& payload);
  // After a send found the connection gone: what the gateway sent before it
  // went decides how the session ends.
  fendral::errors::Error Drain(pkg::ioutil2::Writer& out);
  // The session's error for a stream that ended or failed.
  fendral::errors::Error StreamError(const fendral::errors::Error& err) const;

  std::unique_ptr<pkg::ssh::Transport> transport_;
  bool open_ = false;
  bool gone_ = false;
  uint32_t remote_id_ = 0;
  uint64_t remote_window_ = 0;
  uint32_t window_ = 0;        // the receive window granted at the opening
  uint32_t local_window_ = 0;  // what the gateway may still send
};

// Puts a terminal into raw mode and restores its earlier state on Restore or
// at the latest when the guard goes away.
class RawMode {
 public:
  ~RawMode();
  // The terminal's state saved, then raw: no echo, no line editing, no
  // signal or extended characters, no input translation or flow control, no
  // output processing, 8 bits without parity, reads of one byte, no timer.
  fendral::errors::Error Enter(int fd);
  fendral::errors::Error Restore();

 private:
  int fd_ = -1;  // -1: nothing to restore
  termios saved_{};
};

}  // namespace cli::public_::compute::serialport
