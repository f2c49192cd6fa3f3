// Why an address takes no connection, learnt beside the gRPC channel, whose
// runtime keeps the reason of its failed attempts to itself: attempts like
// the channel's, at the addresses it dials in its order, a plain connect
// naming a refused, unreachable or silent address in plain words, and the
// channel's handshakes (TLS, then HTTP/2) naming a server that cannot carry
// the channel.
//
//   if (auto why = ConnectFailure(ctx, *ReadTarget("127.0.0.1:1"), 2s)) { /* *why == "connection refused" */ }
//   if (auto why = ChannelAttemptFailure(ctx, target, {}, true, until); why && why->lasting) { /* give up */ }
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pkg/context/context.h"
#include "pkg/netconn/conn.h"
#include "sdk/dial/target.h"

namespace sdk::dial {

// The reason the connect to `target`, as ReadTarget reads it, fails. Each
// address it stands for (each one a name is looked up to, by the system or
// by the target's own name server) is tried in turn, the lookup and all of
// them within `timeout` (and while the context lives), each address in its
// own share of what is left; the reason is the last one's. Nothing when a
// connection is made (what fails lies beyond it) or the context ended.
std::optional<std::string> ConnectFailure(const pkg::context::Context& ctx, const Target& target,
                                          std::chrono::milliseconds timeout);

struct AttemptFailure {
  std::string reason;
  // Every attempt fails alike (the server speaks no HTTP/2): waiting for a
  // later one gains nothing.
  bool lasting = false;
};

// Why the channel of `target` takes no connection, as attempts like its
// own show within `until` (and while the context lives): at each address of
// `dialled`, the readings of the addresses the channel dials, in its order,
// or, before it dials any, at each one `target` stands for (as
// ConnectFailure tries them, a name looked up as the channel looks it up).
// Each attempt is a connect, then the handshakes (HandshakeFailure, naming
// the server as the channel does), in the address's own share of the time
// left, so that a silent address leaves time for the next; the first to
// pass them ends the attempts. The failure is the last attempt's (a failed
// lookup's among them), lasting when every attempt's is. Nothing when one
// passed (what fails lies beyond) or the context ended.
std::optional<AttemptFailure> ChannelAttemptFailure(const pkg::context::Context& ctx, const Target& target,
                                                    const std::vector<Target>& dialled, bool tls,
                                                    pkg::context::Clock::time_point until);

// What the handshakes of a channel over `conn` show of a server named
// `server_name`. With `tls`, first a TLS handshake offering HTTP/2 as gRPC
// does (the certificate is not checked here): a lasting failure when it
// ends without the server choosing HTTP/2, or with the server's alert
// that it takes none of the protocols offered; the handshake's own failure
// ("TLS handshake timed out") else. Then, over TLS or straight over `conn`,
// the HTTP/2 preface: a server that sends no settings by `until` ("the
// server sent no HTTP/2 settings"), or something else first, lasting when
// that is an answer in HTTP/1. Nothing when the server's settings came
// (what fails lies beyond them) or the context ended.
std::optional<AttemptFailure> HandshakeFailure(const pkg::context::Context& ctx, pkg::netconn::Conn& conn,
                                               const std::string& server_name, bool tls,
                                               pkg::context::Clock::time_point until);

// The plain words for the error number of a failed connect.
std::string ConnectErrorText(int errnum);

}  // namespace sdk::dial
