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
// asked over UDP by `until`. Each answer is read by ldns as the channel's
// resolver reads it, in time that grows as the answer does: its header, its
// question, and its answer records in turn, those of kinds the resolver
// does not use left unread, each name read through at most 50 pointers; an
// alias whose owner is the name the records have come to leads on to the
// next (at most 16 of them), and an address owned by the name they have
// come to is the name's own. An answer cut short to fit a datagram, or
// longer than 512 bytes, is asked for again over TCP, as the channel's
// resolver asks. Fails with a pkg::netconn::LookupError: kNotFound when the
// server knows no such name or no address for it, kTimedOut when it did not
// answer both questions in time (each one unanswered is asked again every
// second) or its answer was still being read at `until`, kFailed, its
// detail saying why, for a server the question cannot reach, that answers
// with an error, whose cut answer cannot be asked for over TCP, or whose
// answer the resolver refuses (at once); with the context's error when it
// ends first.
fendral::errors::Result<std::vector<sockaddr_storage>> AskNameServer(const pkg::context::Context& ctx,
                                                                     const std::string& server, const std::string& name,
                                                                     int port, pkg::context::Clock::time_point until);

}  // namespace sdk::dial
