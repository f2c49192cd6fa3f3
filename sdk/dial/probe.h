// Why an address takes no connection, learnt beside the gRPC channel, whose
// runtime keeps the reason of its failed attempts to itself: one plain
// connect names a refused, unreachable or silent address in plain words, and
// the channel's handshakes (TLS, then HTTP/2) name a server that cannot
// carry the channel.
//
//   if (auto why = ConnectFailure(ctx, *ReadTarget("127.0.0.1:1"), 2s)) { /* *why == "connection refused" */ }
//   if (auto why = HandshakeFailure(ctx, *conn, "api.example", true, until); why && why->lasting) { /* give up */ }
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "pkg/context/context.h"
#include "pkg/netconn/conn.h"
#include "sdk/dial/target.h"

namespace sdk::dial {

// The reason the connect to `target`, as ReadTarget reads it, fails. Each
// address it stands for (each one a name is looked up to) is tried in turn,
// the lookup and all of them within `timeout` (and while the context
// lives), and the reason is the last one's. Nothing when a connection is
// made (what fails lies beyond it), the context ended, or the name is one
// for the target's own name server, which only the channel asks.
std::optional<std::string> ConnectFailure(const pkg::context::Context& ctx, const Target& target,
                                          std::chrono::milliseconds timeout);

struct AttemptFailure {
  std::string reason;
  // Every attempt fails alike (the server speaks no HTTP/2): waiting for a
  // later one gains nothing.
  bool lasting = false;
};

// What the handshakes of a channel over `conn` show of a server named
// `server_name`. With `tls`, first a TLS handshake offering HTTP/2 as gRPC
// does (the certificate is not checked here): a lasting failure when it
// ends without the server choosing HTTP/2, the handshake's own failure
// ("TLS handshake timed out") else. Then, over TLS or straight over `conn`,
// the HTTP/2 preface: a server that sends no settings by `until` ("the
// server sent no HTTP/2 settings"), or something else first. Nothing when
// the server's settings came (what fails lies beyond them) or the context
// ended.
std::optional<AttemptFailure> HandshakeFailure(const pkg::context::Context& ctx, pkg::netconn::Conn& conn,
                                               const std::string& server_name, bool tls,
                                               pkg::context::Clock::time_point until);

// The plain words for the error number of a failed connect.
std::string ConnectErrorText(int errnum);

}  // namespace sdk::dial
