// Why an address takes no connection, learnt by one plain connect beside the
// gRPC channel, whose runtime keeps the reason of its failed attempts to
// itself: a refused, unreachable or silent address named in plain words, for
// the error of a dial that timed out.
//
//   if (auto why = ConnectFailure("127.0.0.1:1", 2s)) { /* *why == "connection refused" */ }
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace sdk::dial {

// The reason the connect to `address` fails: a gRPC target ("host:port",
// "[v6]:port", "dns:///host:port", "ipv4:" or "ipv6:" with one address,
// "unix:path"). Each address the name stands for is tried in turn, the
// name's lookup and all of them within `timeout`, and the reason is the
// last one's. Nothing when a
// connection is made (what fails lies beyond it) or the target is of
// another form.
std::optional<std::string> ConnectFailure(const std::string& address, std::chrono::milliseconds timeout);

// The plain words for the error number of a failed connect.
std::string ConnectErrorText(int errnum);

}  // namespace sdk::dial
