// The dialers of the SDK's connections: a plain TCP (or Unix socket) dialer
// that logs what it does into the gRPC runtime's log, and a proxy dialer over
// it that opens an HTTP CONNECT tunnel through the environment's HTTPS proxy,
// with Basic authorisation when the proxy's address carries a user.
//
//   Dialer dial = NewProxyDialer(NewDialer());
//   ORU_ASSIGN_OR_RETURN(NetConn conn, dial(ctx, "compute.api.example:443"));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/netconn/conn.h"
#include "pkg/netconn/proxy.h"

namespace sdk::dial {

using NetConn = std::unique_ptr<pkg::netconn::Conn>;

// (context, address) -> connection. The context bounds the whole dial.
using Dialer =
    std::function<fendral::errors::Result<NetConn>(const pkg::context::Context& ctx, const std::string& address)>;

// The proxy for a request to https://<address>, none to go direct, or why
// the proxy setting cannot be used.
using ProxyChooser = pkg::netconn::ProxyChooser;

// The standard environment rule (pkg/netconn/proxy.h), the environment read
// once per process.
fendral::errors::Result<std::optional<pkg::netconn::ProxyURL>> httpProxyFromEnvironment(const std::string& address);

// Dials "host:port", "unix:path" or "unix:///path", logging "Dialing %s with
// timeout %s" (or "Dialing %s without deadline") before, then "Dial %s
// successfully connected to: %s" with the peer's address, or "Dial %s
// failed: %s".
Dialer NewDialer();

// Dials through the proxy the chooser names for the address (connecting to
// the proxy with `dialer`, then asking it for a tunnel), or directly with
// `dialer` when it names none. The context bounds the whole dial; a proxy
// that stays silent for pkg::netconn::kPeerSilence, while it is connected to
// or while it is asked for the tunnel, ends it sooner. Safe to call from
// several threads at once.
Dialer NewProxyDialer(Dialer dialer, ProxyChooser chooser = httpProxyFromEnvironment);

// The plain dialer's log lines, also for a dial that the gRPC runtime makes
// itself.
void LogDialing(const std::string& address, std::optional<pkg::context::Clock::time_point> deadline);
void LogDialFailed(const std::string& address, const fendral::errors::Error& err);
void LogConnected(const std::string& address, const std::string& peer);

// The parts of the dialers.

struct DialTarget {
  std::string network;  // "tcp" or "unix"
  std::string address;
};
DialTarget parseDialTarget(const std::string& target);

// "proxy is disabled for the address": the chooser named no proxy, dial
// directly (compare with Is).
const fendral::errors::Error& errDisabled();

// The connection after a granted tunnel: reads give `reader` (what the proxy
// sent after its answer) first, then what arrives on `raw`; everything else
// goes to `raw`.
NetConn bufConn(NetConn raw, std::string reader);

// Asks the proxy at the other end of `conn` for a tunnel to the address; the
// connection is closed when that fails.
fendral::errors::Result<NetConn> doHTTPConnectHandshake(const pkg::context::Context& ctx, NetConn conn,
                                                        const std::string& address,
                                                        const pkg::netconn::ProxyURL& proxy);

}  // namespace sdk::dial
