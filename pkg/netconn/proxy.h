// The HTTPS proxy that applies to an address, by the standard environment
// rule: HTTPS_PROXY (or https_proxy) unless NO_PROXY (or no_proxy) exempts
// the host; localhost and loopback addresses go direct. One rule for the
// SDK's dialer, which opens its CONNECT tunnel with ConnectHandshake
// (http_client.h), and the HTTP client, whose tunnel libcurl opens; both
// with the URL's user and password as Basic authorisation.
//
//   ORU_ASSIGN_OR_RETURN(auto proxy, ProxyForAddress("compute.api.example:443"));
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fendral/errors/error.h"

namespace pkg::netconn {

struct ProxyEnvironment {
  std::string https_proxy;  // HTTPS_PROXY, else https_proxy
  std::string no_proxy;     // NO_PROXY, else no_proxy
};

// The host and port of "host:port" or "[v6]:port"; the port may be empty.
std::pair<std::string, std::string> SplitHostPort(std::string_view address);
// "host:port", an IPv6 host in brackets.
std::string JoinHostPort(const std::string& host, std::string_view port);
// "%40" and the like as the bytes they stand for; a "%" without two hex
// digits after it stays as it is.
std::string PercentDecoded(std::string_view text);
// The number of a port text: decimal digits from 1 to 65535; nothing else.
// The error names the port and `address`, the address it was read from, as
// it is to be shown.
fendral::errors::Result<int> ParsePort(std::string_view text, std::string_view address);

// The process environment, read once.
const ProxyEnvironment& EnvironmentProxies();

// A proxy of "http://[user[:password]@]host[:port]" or "https://...".
struct ProxyURL {
  std::string host;       // host:port of the proxy, the scheme's port when none is given
  std::string user_info;  // "user[:password]" before the last "@", empty for none
  // "http", or "https" for a proxy spoken to over TLS where the client can
  // (the HTTP exchanges; the SDK's tunnels ask in plain text).
  std::string scheme = "http";
};

// The value of "Proxy-Authorization" for the proxy: "Basic " and the Base64
// of the user and password (percent-escapes decoded); empty without a user.
// The Base64 text becomes a secret of the run (the password, or a user
// given without one, is one since the address was read).
std::string ProxyAuthorization(const ProxyURL& proxy);

// No proxy (nullopt) means dial directly. A value without a scheme is read
// as http; any scheme but https is http, and a port left out is the
// scheme's usual one (443 for https, else 80). The user and
// password are read by ReadAuthority (authority.h): they end at the
// address's last "@", whatever they hold. An address the URL parser refuses
// fails with ParseURL's error, which names it without them.
fendral::errors::Result<std::optional<ProxyURL>> ChooseProxy(const ProxyEnvironment& env, const std::string& address);

inline fendral::errors::Result<std::optional<ProxyURL>> ProxyForAddress(const std::string& address) {
  return ChooseProxy(EnvironmentProxies(), address);
}

// A rule like ProxyForAddress, for a request to https://<address>.
using ProxyChooser = std::function<fendral::errors::Result<std::optional<ProxyURL>>(const std::string& address)>;

}  // namespace pkg::netconn
