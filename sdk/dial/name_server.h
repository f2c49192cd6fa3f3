// Asking a name server of the target's own ("dns://server/name") for a
// name's addresses, as the channel does, so that an attempt beside the
// channel can tell why the name gives it no address.
//
//   auto found = AskNameServer(ctx, "127.0.0.1:53", "api.test", 443, Clock::now() + 2s);
//   // a pkg::netconn::LookupError when it gives none: not found, timed out or failed
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace sdk::dial {

// The IPv4 and then the IPv6 addresses, each with `port`, that the name
// server at `server` (an IP address, with a port or at 53) gives for `name`,
// asked over UDP by `until`. Fails with a pkg::netconn::LookupError: kNotFound
// when the server knows no such name or no address for it, kTimedOut when it
// did not answer both questions in time (each one unanswered is asked again
// every second), kFailed for a server the question cannot reach or that
// answers with an error; with the context's error when it ends first.
fendral::errors::Result<std::vector<sockaddr_storage>> AskNameServer(const pkg::context::Context& ctx,
                                                                     const std::string& server, const std::string& name,
                                                                     int port, pkg::context::Clock::time_point until);

}  // namespace sdk::dial
