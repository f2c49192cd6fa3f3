// A channel's target read as the gRPC runtime reads it: what the channel
// dials for it, or why the channel cannot use it. The channel set-up and the
// attempt made beside a channel (probe.h) both go by this reading.
//
//   ORU_ASSIGN_OR_RETURN(Target t, ReadTarget("api.example"));
//   // t.kind == Target::Kind::kHost, t.addresses[0].HostPort() == "api.example:443"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/netconn/authority.h"

namespace sdk::dial {

struct Target {
  enum class Kind {
    kHost,          // "host:port", "host", "[v6]:port", "dns:..."; the host may be a name
    kAddresses,     // "ipv4:..." or "ipv6:...": IP addresses, tried in turn
    kUnixPath,      // "unix:path"
    kUnixAbstract,  // "unix-abstract:name"
  };
  struct Address {
    std::string host;  // without brackets
    int port = 0;
    // "host:port", an IPv6 host in brackets.
    std::string HostPort() const;
  };

  Kind kind = Kind::kHost;
  // kHost: one, whose host is a name or an IP address; kAddresses: each
  // address in the channel's order.
  std::vector<Address> addresses;
  // kHost: the name server the channel asks for the name ("dns://server/"),
  // empty for the system's own.
  std::string name_server;
  // kUnixPath, kUnixAbstract: the socket's path or abstract name.
  std::string socket;
  // The authority the channel gives its calls when it is left to choose.
  std::string authority;

  // Whether the channel looks a host name up before it connects.
  bool LooksUpName() const;
  // Whether it asks `name_server` for it, which only the channel does.
  bool LooksUpWithItsOwnServer() const { return !name_server.empty() && LooksUpName(); }
};

// The port a channel takes for a host name given without one.
inline constexpr int kDefaultPort = 443;
// The port of a target's own name server given without one.
inline constexpr int kNameServerPort = 53;

// The authority of `target`, read as every address a person gives is
// (ReadAuthority of pkg/netconn): the one after "scheme://", and the host
// and port that the channel reads from a target as a host and port
// ("user@host:port", "dns:user@host:port", "dns:///user@host:port",
// "dns://server/user@host:port") or as a list of them ("ipv4:user@a:1,b:2",
// "ipv6:[user@::1]:443"). Its `shown` is the target as messages name it,
// without any user information.
pkg::netconn::AddressAuthority ReadTargetAuthority(std::string_view target);

// Reads `target` as the runtime does: a text that starts with one of the
// schemes "dns", "ipv4", "ipv6", "unix" or "unix-abstract" is read by that
// scheme; any other text as the host and port of "dns:///" and the text.
// Fails at once, with plain words, for what the channel cannot connect to
// at all: user information (ReadTargetAuthority), another scheme before
// "//" (such as "https://host:port"), an IP address without a port (the
// runtime would dial port 0), a port outside 1 to 65535 (it would take the
// number modulo 65536), an address list with an address of the wrong kind,
// a socket path with a host or too long, and a name to look up whose own
// name server (ReadNameServer) the channel cannot ask.
fendral::errors::Result<Target> ReadTarget(std::string_view target);

// The address of a target's own name server, "host", "host:port",
// "[v6]:port" or a bare IPv6 address, at kNameServerPort when it names no
// port; fails, saying why, where the host is no IP address or the port is
// not a number from 1 to 65535.
fendral::errors::Result<Target::Address> ReadNameServer(std::string_view server);

}  // namespace sdk::dial
