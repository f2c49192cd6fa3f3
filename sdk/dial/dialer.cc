#include "sdk/dial/dialer.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>

#include <fmt/format.h>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "fendral/errors/wrapper.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/http_client.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"
#include "pkg/timeutil/duration.h"

namespace sdk::dial {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Clock;
using pkg::context::Context;

void Log(api::log::Level level, std::string message) { api::log::grpcbridge::Forward(level, message, {}); }

// The longest a dial waits when its context sets no deadline: the context
// alone bounds it then, and a day is more than any connect takes.
constexpr std::chrono::hours kNoDeadline{24};

std::chrono::milliseconds TimeLeft(const Context& ctx) {
  auto deadline = ctx.Deadline();
  if (!deadline) return kNoDeadline;
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()));
}

Result<NetConn> DialTCP(const Context& ctx, const std::string& address) {
  auto [host, port] = pkg::netconn::SplitHostPort(address);
  if (port.empty()) return fendral::errors::Newf("the address {} names no port", address);
  ORU_ASSIGN_OR_RETURN(int number, pkg::netconn::ParsePort(port, pkg::strutil::Quote(address)));
  return pkg::netconn::Conn::Dial(ctx, host, number, TimeLeft(ctx));
}

// The chooser's proxy for the address, errDisabled when it names none.
Result<pkg::netconn::ProxyURL> mapAddress(const ProxyChooser& chooser, const std::string& address) {
  ORU_ASSIGN_OR_RETURN(std::optional<pkg::netconn::ProxyURL> proxy, chooser(address));
  if (!proxy) return errDisabled();
  return *proxy;
}

// The gRPC runtime's own product token, which the CONNECT request carries.
const std::string& UserAgent() {
  static const std::string agent = "grpc-c++/" + grpc::Version();
  return agent;
}

}  // namespace

Result<std::optional<pkg::netconn::ProxyURL>> httpProxyFromEnvironment(const std::string& address) {
  return pkg::netconn::ProxyForAddress(address);
}

void LogDialing(const std::string& address, std::optional<Clock::time_point> deadline) {
  if (!deadline) {
    Log(api::log::Level::kInfo, fmt::format("Dialing {} without deadline", address));
    return;
  }
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now());
  Log(api::log::Level::kInfo,
      fmt::format("Dialing {} with timeout {}", address, pkg::timeutil::FormatDuration(left.count())));
}

void LogDialFailed(const std::string& address, const Error& err) {
  Log(api::log::Level::kWarn, fmt::format("Dial {} failed: {}", address, fendral::errors::TextOf(err)));
}

void LogConnected(const std::string& address, const std::string& peer) {
  Log(api::log::Level::kInfo, fmt::format("Dial {} successfully connected to: {}", address, peer));
}

DialTarget parseDialTarget(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon != std::string::npos && target.find(":/") == std::string::npos) {
    if (target.substr(0, colon) == "unix") return {"unix", target.substr(colon + 1)};
    return {"tcp", target};
  }
  // The URL form: "unix:/path", "unix:///path", or "unix://name" with the
  // socket named as the host.
  if (colon == std::string::npos || pkg::strutil::ToLower(target.substr(0, colon)) != "unix") return {"tcp", target};
  std::string rest = target.substr(colon + 1);
  if (!rest.starts_with("//")) return {"unix", rest};
  // As a URL reads it: its user information is no part of the host.
  const pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(target, colon + 3);
  return {"unix", read.rest.starts_with('/') ? read.rest : read.host_port};
}

const Error& errDisabled() {
  static const Error err = fendral::errors::Plain("proxy is disabled for the address");
  return err;
}

Dialer NewDialer() {
  return [](const Context& ctx, const std::string& address) -> Result<NetConn> {
    const DialTarget target = parseDialTarget(address);
    LogDialing(address, ctx.Deadline());
    auto conn = target.network == "unix" ? pkg::netconn::Conn::DialUnix(ctx, target.address, TimeLeft(ctx))
                                         : DialTCP(ctx, target.address);
    if (!conn.ok()) {
      LogDialFailed(address, conn.error());
      return conn.error();
    }
    LogConnected(address, (*conn)->remote());
    return conn;
  };
}

Dialer NewProxyDialer(Dialer dialer, ProxyChooser chooser) {
  return [dialer = std::move(dialer), chooser = std::move(chooser)](const Context& ctx,
                                                                    const std::string& address) -> Result<NetConn> {
    auto proxy = mapAddress(chooser, address);
    if (!proxy.ok() && fendral::errors::Is(proxy.error(), errDisabled())) return dialer(ctx, address);
    if (!proxy.ok()) return proxy.error();
    // The proxy's connect (its name's lookup included) and its answer to
    // the tunnel's request are each bounded by its silence, the whole dial
    // by the context: a proxy that is slow to reach the server is waited for.
    auto [connect_ctx, cancel] = ctx.WithTimeout(pkg::netconn::kPeerSilence);
    auto conn = dialer(connect_ctx, proxy->host);
    cancel();
    if (!conn.ok()) return conn.error();
    Log(api::log::Level::kInfo, fmt::format("Using proxy {} for dialing {}", proxy->host, address));
    return doHTTPConnectHandshake(ctx, std::move(*conn), address, *proxy);
  };
}

NetConn bufConn(NetConn raw, std::string reader) {
  raw->Unread(std::move(reader));
  return raw;
}

Result<NetConn> doHTTPConnectHandshake(const Context& ctx, NetConn conn, const std::string& address,
                                       const pkg::netconn::ProxyURL& proxy) {
  // On failure `conn` goes out of scope here, which closes it.
  ORU_ASSIGN_OR_RETURN(std::string reader, pkg::netconn::ConnectHandshake(ctx, *conn, proxy, address, UserAgent(),
                                                                          pkg::netconn::kPeerSilence));
  return bufConn(std::move(conn), std::move(reader));
}

}  // namespace sdk::dial
