// The address a ready channel's connection goes to, for the log line of a
// connect that the gRPC runtime made itself: the target's own when it names
// an IP address, else read from the runtime's channel registry (the channel
// of the target, its ready subchannel's socket).
//
//   if (auto peer = ConnectedPeer("api.example:443")) { /* "198.51.100.7:443" */ }
#pragma once

#include <optional>
#include <string>

namespace sdk::grpcclient {

// "host:port" ("[v6]:port" for IPv6, the path of a Unix socket); nothing
// when no ready channel of the target has a connection the registry knows.
std::optional<std::string> ConnectedPeer(const std::string& target);

}  // namespace sdk::grpcclient
