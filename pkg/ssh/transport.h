// The client side of the SSH transport over a connected socket: the
// version exchange, the key exchange (curve25519-sha256; Ed25519, ECDSA and
// RSA host keys; AES-GCM, or AES-CTR with HMAC-SHA2), the binary packets,
// and a new key exchange whenever the server starts one.
//
//   ORU_ASSIGN_OR_RETURN(auto t, Transport::Start(fd, {.version = "SSH-2.0-ORU_1.0", .check_host_key = check}));
//   ORU_RETURN_IF_ERROR(t->Send(Builder().Byte(kMsgServiceRequest).String("ssh-userauth").Take()));
//   ORU_ASSIGN_OR_RETURN(std::string reply, t->Receive(t->StepDeadline()));
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::ssh {

// Message numbers.
enum : uint8_t {
  kMsgDisconnect = 1,
  kMsgIgnore = 2,
  kMsgUnimplemented = 3,
  kMsgDebug = 4,
  kMsgServiceRequest = 5,
  kMsgServiceAccept = 6,
  kMsgExtInfo = 7,
  kMsgKexInit = 20,
  kMsgNewKeys = 21,
  kMsgKexEcdhInit = 30,
  kMsgKexEcdhReply = 31,
  kMsgUserauthRequest = 50,
  kMsgUserauthFailure = 51,
  kMsgUserauthSuccess = 52,
  kMsgUserauthBanner = 53,
  kMsgGlobalRequest = 80,
  kMsgRequestFailure = 82,
  kMsgChannelOpen = 90,
  kMsgChannelOpenConfirmation = 91,
  kMsgChannelOpenFailure = 92,
  kMsgChannelWindowAdjust = 93,
  kMsgChannelData = 94,
  kMsgChannelExtendedData = 95,
  kMsgChannelEof = 96,
  kMsgChannelClose = 97,
  kMsgChannelRequest = 98,
  kMsgChannelSuccess = 99,
  kMsgChannelFailure = 100,
};

struct TransportOptions {
  // The client's version line without its line end ("SSH-2.0-...").
  std::string version;
  // Accepts the server's host key (its wire form) or refuses it with the
  // reason; asked at every key exchange.
  std::function<fendral::errors::Error(const std::string& blob)> check_host_key;
  // The longest a set-up step may take as a whole: the version exchange,
  // each key exchange, and each step of the layers above that waits
  // through Receive with a StepDeadline.
  std::chrono::milliseconds wait{30000};
};

// One connection; not thread-safe.
class Transport {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Takes the socket, which it closes when it goes; exchanges versions and
  // keys.
  static fendral::errors::Result<std::unique_ptr<Transport>> Start(int fd, TransportOptions options);
  ~Transport();

  // Sends one message. A server that has gone away is the error
  // PeerGone(). Once a key exchange has failed nothing more is sent: the
  // exchange is unfinished, and every send is refused.
  fendral::errors::Error Send(std::string_view payload);
  // The next message for the layers above, waiting for it until `until`.
  fendral::errors::Result<std::string> Receive(Deadline until);
  // The deadline of a set-up step that starts now.
  Deadline StepDeadline() const;
  // The next message already received in full; nullopt when there is none
  // yet. Call Fill when the socket is readable.
  fendral::errors::Result<std::optional<std::string>> Poll();
  // Reads what the socket holds; blocks only when it holds nothing. The end
  // of the stream is PeerGone() between packets and its own error in the
  // middle of one, as is a reset.
  fendral::errors::Error Fill();

  int fd() const { return fd_; }
  const std::string& session_id() const { return session_id_; }
  // The signature algorithms the server announced for user keys; empty when
  // it announced none.
  const std::vector<std::string>& server_sig_algs() const { return server_sig_algs_; }
  // Whether the server ended the connection: a disconnect message, or the
  // end of the stream.
  bool ended() const { return ended_; }
  // Closes the socket.
  fendral::errors::Error Close();

  struct Keys;

 private:
  Transport() = default;
  fendral::errors::Error ExchangeVersions(Deadline until);
  // A key exchange, bounded by `until` as a whole; a failure leaves the
  // transport refusing to send.
  fendral::errors::Error Exchange(std::optional<std::string> server_init, Deadline until);
  fendral::errors::Error RunExchange(std::optional<std::string> server_init, Deadline until);
  fendral::errors::Result<std::string> ReceiveKexMessage(uint8_t expected, Deadline until);
  fendral::errors::Result<std::optional<std::string>> Decode();
  // The next message; waits until `until` when given, else returns nullopt
  // when none is complete.
  fendral::errors::Result<std::optional<std::string>> Next(std::optional<Deadline> until);
  fendral::errors::Error Wait(Deadline until);
  fendral::errors::Error Disconnected(std::string_view packet);

  int fd_ = -1;
  TransportOptions options_;
  std::string server_version_;
  std::string session_id_;
  std::vector<std::string> server_sig_algs_;
  bool ended_ = false;
  bool strict_ = false;  // strict key exchange: sequence numbers restart at every new key
  bool kex_done_ = false;
  bool kex_failed_ = false;
  std::string in_;  // received bytes not yet decoded
  std::unique_ptr<Keys> send_, recv_;
  uint32_t send_seq_ = 0, recv_seq_ = 0;
};

// A key exchange offer with the same ciphers and MACs both ways, no
// compression and no guessed first message; `cookie` is 16 bytes.
std::string KexInitMessage(std::string_view cookie, std::string_view kex, std::string_view host_keys,
                           std::string_view ciphers, std::string_view macs);

// The error Send gives when the server has closed the connection.
const fendral::errors::Error& PeerGone();

}  // namespace pkg::ssh
