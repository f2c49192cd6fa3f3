// Loopback ports for the tests' own servers.
#pragma once

#include <string>

namespace oru::testing {

// A TCP port of 127.0.0.1 that was free a moment ago (0 when none could be had).
int FreePort();
// Whether something accepts TCP connections on 127.0.0.1 at the port.
bool Accepts(int port);
// Whether a socket listens on the IPv4 address at the port, read from the
// system's table of TCP sockets: no connection is made, so a server that
// logs its connections logs none.
bool Listens(int port, const std::string& ipv4 = "127.0.0.1");

}  // namespace oru::testing
