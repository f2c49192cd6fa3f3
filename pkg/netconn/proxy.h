// The HTTPS proxy that applies to an address, by the standard environment
// rule: HTTPS_PROXY (or https_proxy) unless NO_PROXY (or no_proxy) exempts
// the host; localhost and loopback addresses go direct. One rule for the
// gRPC channels (whose runtime opens the CONNECT tunnel that the channel's
// arguments describe) and the HTTP client; both send the URL's user and
// password as Basic authorisation.
//
//   ORU_ASSIGN_OR_RETURN(auto proxy, ProxyForAddress("compute.api.example:443"));
#pragma once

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

// The process environment, read once.
const ProxyEnvironment& EnvironmentProxies();

// A proxy as the runtime takes it: "http://[user[:password]@]host:port".
struct ProxyURL {
  std::string url;
  std::string host;       // host:port of the proxy
  std::string user_info;  // "user[:password]" before the "@", empty for none
};

// The value of "Proxy-Authorization" for the proxy: "Basic " and the Base64
// of the user and password (percent-escapes decoded); empty without a user.
std::string ProxyAuthorization(const ProxyURL& proxy);

// A proxy setting as errors and logs may show it: any "user[:password]@"
// becomes "***@".
std::string RedactedProxy(std::string_view value);

// No proxy (nullopt) means dial directly. A value without a scheme is read
// as http; any scheme but http fails, since a tunnel is opened through
// nothing else.
fendral::errors::Result<std::optional<ProxyURL>> ChooseProxy(const ProxyEnvironment& env, const std::string& address);

inline fendral::errors::Result<std::optional<ProxyURL>> ProxyForAddress(const std::string& address) {
  return ChooseProxy(EnvironmentProxies(), address);
}

}  // namespace pkg::netconn
