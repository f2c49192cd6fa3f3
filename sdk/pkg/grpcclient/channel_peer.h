// What the gRPC runtime's channel registry tells of the channel of a
// target: the address its ready connection goes to, for the log line of a
// connect that the runtime made itself, and the addresses it dials, for the
// attempts made beside it.
//
//   if (auto peer = ConnectedPeer("api.example:443")) { /* "198.51.100.7:443" */ }
//   DialledAddresses("localhost:443");  // {"ipv6:%5B::1%5D:443", "ipv4:127.0.0.1:443"}
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sdk::grpcclient {

// "host:port" ("[v6]:port" for IPv6, the path of a Unix socket); nothing
// when no ready channel of the target has a connection the registry knows.
// The target's own address when it names an IP address, else its ready
// subchannel's socket.
std::optional<std::string> ConnectedPeer(const std::string& target);

// The addresses the channels of `target` have made connections (subchannels)
// for, in the runtime's address form, in the order the channel made them:
// the addresses of its name's lookup, or its socket. None before the
// channel has any, or when the registry cannot be read.
std::vector<std::string> DialledAddresses(const std::string& target);

}  // namespace sdk::grpcclient
