// A channel's connections made by the tool's own dialer. The gRPC runtime
// cannot take a connection made elsewhere, so the channel connects to an
// abstract Unix socket of this process instead: for each connection the
// runtime opens there, the relay dials the real address with the dialer and
// copies the bytes both ways, the dialer's own first (what a proxy sent after
// its answer). Only this process may connect. The channel keeps the real
// address as its authority and as the name its TLS checks the server's
// certificate against.
//
//   ORU_ASSIGN_OR_RETURN(auto relay, DialRelay::Start({.address = target, .dialer = dialer}));
//   auto channel = grpc::CreateCustomChannel(relay->ChannelTarget(), credentials, args);
//   if (Error err = relay->LastDialError()) { /* the latest dial failed */ }
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "fendral/errors/error.h"
#include "sdk/dial/dialer.h"
#include "sdk/dial/probe.h"

namespace sdk::grpcclient {

class DialRelay {
 public:
  struct Options {
    std::string address;  // what the dialer dials
    dial::Dialer dialer;
    // The most one dial takes (connect, tunnel and all); zero: the dialer's
    // own bounds alone.
    std::chrono::milliseconds dial_timeout{10000};
    // The channel speaks TLS: the server's first bytes must be a TLS record,
    // and a tunnel that gives anything else, or closes before it gives
    // anything, ends its connection at once with an error that says so.
    bool tls = true;
  };

  static fendral::errors::Result<std::unique_ptr<DialRelay>> Start(Options options);
  // Stops taking connections and ends every relayed one; dials in flight are
  // cancelled and waited for a short while, not without a bound.
  ~DialRelay();
  DialRelay(const DialRelay&) = delete;
  DialRelay& operator=(const DialRelay&) = delete;

  // "unix-abstract:<name>", the target of the channel.
  std::string ChannelTarget() const;
  // Why the latest dial (or the tunnel it gave) failed; null after a dial
  // that succeeded, or before the first. Thread-safe.
  fendral::errors::Error LastDialError() const;
  // What the channel's handshakes through a dial of its own show about the
  // server (dial::HandshakeFailure), within `timeout`: for a channel whose
  // attempts fail past a good dial. A failed dial is named as the failure.
  std::optional<dial::AttemptFailure> Probe(const pkg::context::Context& ctx, std::chrono::milliseconds timeout) const;

  struct State;

 private:
  explicit DialRelay(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread accept_;
};

}  // namespace sdk::grpcclient
