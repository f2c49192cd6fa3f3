/*
 * Decides whether a connection to host:port goes through the HTTPS proxy of the environment, and
 * builds the credentials header value for it. ChooseProxy takes the settings as an argument,
 * splits the address, rules out loopback and exempted hosts, and only then parses the proxy's URL,
 * so a malformed URL is an error only for hosts that would use it. The ProxyURL it returns carries
 * the user info that ProxyAuthorization later splits and decodes. The only state kept here is the
 * environment, read once.
 */
#include "pkg/netconn/proxy.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "fendral/errors/wrapper.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/http_client.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

std::string Getenv(const char* upper, const char* lower) {
  const char* v = std::getenv(upper);
  // An upper-case variable that is set but empty counts as unset, so the lower-case one still
  // applies.
  if (v == nullptr || *v == '\0') v = std::getenv(lower);
  return v ? v : "";
}

using pkg::strutil::ToLower;

// An IPv4 address fills the first 4 bytes and leaves the other 12 zero, which lets Exempt compare
// all 16 for either family.
struct Ip {
  int family = 0;
  unsigned char bytes[16] = {};
};

std::optional<Ip> ParseIp(const std::string& text) {
  Ip ip;
  if (inet_pton(AF_INET, text.c_str(), ip.bytes) == 1) {
    ip.family = AF_INET;
    return ip;
  }
  if (inet_pton(AF_INET6, text.c_str(), ip.bytes) == 1) {
    ip.family = AF_INET6;
    return ip;
  }
  return std::nullopt;
}

bool IsLoopback(const Ip& ip) {
  if (ip.family == AF_INET) return ip.bytes[0] == 127;
  static const unsigned char kLoop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(ip.bytes, kLoop, 16) == 0;
}

// The caller has checked that `cidr` holds a slash. Names never get here, since only a parsed
// address can lie in a range.
bool InCidr(const Ip& ip, const std::string& cidr) {
  auto slash = cidr.find('/');
  auto net = ParseIp(cidr.substr(0, slash));
  if (!net || net->family != ip.family) return false;
  // The prefix length in decimal digits, as written: a text that is none
  // (or whose low bits would be one) matches nothing.
  auto prefix = pkg::strutil::ParseUint(std::string_view(cidr).substr(slash + 1), 10, 64);
  const uint64_t total = ip.family == AF_INET ? 32 : 128;
  // Bounds the length before the cast to int and keeps the loop inside the 16 bytes.
  if (!prefix.ok() || *prefix > total) return false;
  const int bits = static_cast<int>(*prefix);
  for (int i = 0; i < bits; ++i) {
    int mask = 0x80 >> (i % 8);
    if ((ip.bytes[i / 8] & mask) != (net->bytes[i / 8] & mask)) return false;
  }
  return true;
}

// Whether NO_PROXY exempts host:port.
bool Exempt(const std::string& no_proxy, const std::string& host, const std::string& port) {
  std::string lhost = ToLower(host);
  auto ip = ParseIp(lhost);
  size_t start = 0;
  while (start <= no_proxy.size()) {
    size_t comma = no_proxy.find(',', start);
    std::string entry = ToLower(no_proxy.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Without another comma, start moves past the size and ends the loop; a trailing comma gives
    // one more, empty entry, which is skipped.
    start = comma == std::string::npos ? no_proxy.size() + 1 : comma + 1;
    while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.find('/') != std::string::npos) {
      if (ip && InCidr(*ip, entry)) return true;
      continue;
    }
    auto [ehost, eport] = SplitHostPort(entry);
    // An entry without a port covers every port of its host.
    if (!eport.empty() && eport != port) continue;
    // Addresses are compared as bytes, so different spellings of one IPv6 address match.
    if (auto eip = ParseIp(ehost)) {
      if (ip && eip->family == ip->family && std::memcmp(eip->bytes, ip->bytes, 16) == 0) return true;
      continue;
    }
    // An address is never matched by suffix: otherwise the entry "0.1" would exempt 10.0.0.1.
    if (ip) continue;
    if (ehost.front() == '.') {
      if (lhost.size() > ehost.size() && lhost.ends_with(ehost)) return true;
      continue;
    }
    // A plain name covers itself and the names below it. The dot put in front keeps
    // "myexample.test" from matching "example.test".
    if (lhost == ehost || (lhost.size() > ehost.size() && lhost.ends_with("." + ehost))) return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes in one pass: "%2541" becomes "%41" and stays so. A percent sign without two hex digits
// after it is kept as written.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string ProxyAuthorization(const ProxyURL& proxy) {
  if (proxy.user_info.empty()) return "";
  std::string_view info = proxy.user_info;
  // Split before decoding, so an encoded colon stays in the user: "a%3Ab:c" gives user "a:b" and
  // password "c".
  const size_t colon = info.find(':');
  const std::string_view written = colon == std::string_view::npos ? "" : info.substr(colon + 1);
  const std::string password = PercentDecoded(written);
  // A user without a password sends the user, a colon and nothing.
  const std::string plain = PercentDecoded(info.substr(0, colon)) + ":" + password;
  // The password was a secret of the run once the address was read; what
  // the run sends the proxy is one before it is sent: a refusal that repeats
  // its Base64 shows it hidden.
  pkg::logutil::RegisterBase64Secret(plain);
  return "Basic " + pkg::strutil::Base64(plain);
}

// Brackets are dropped from the host, and a missing port comes back empty. More than one colon
// without brackets means a bare IPv6 address, so "::1" is all host.
std::pair<std::string, std::string> SplitHostPort(std::string_view address) {
  if (!address.empty() && address.front() == '[') {
    auto close = address.find(']');
    if (close != std::string_view::npos) {
      std::string host(address.substr(1, close - 1));
      std::string_view rest = address.substr(close + 1);
      return {host, rest.size() > 1 && rest[0] == ':' ? std::string(rest.substr(1)) : ""};
    }
  }
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos || address.find(':') != colon) return {std::string(address), ""};
  return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

// Expects the host without brackets, as SplitHostPort returns it, and adds them when it holds a
// colon: "::1" and "443" give "[::1]:443".
std::string JoinHostPort(const std::string& host, std::string_view port) {
  const std::string bracketed = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return bracketed + ":" + std::string(port);
}

fendral::errors::Result<int> ParsePort(std::string_view text, std::string_view address) {
  // A number of any length ("018081" is 18081), bounded as it is read.
  int port = 0;
  bool digits = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    // Stops adding digits once past 65535, so the value never exceeds 655359 and a long number
    // cannot overflow the int.
    if (digits && port <= 65535) port = port * 10 + (c - '0');
  }
  if (!digits || port == 0 || port > 65535) {
    return fendral::errors::Newf("the port {} of the address {} is not a number from 1 to 65535",
                                 pkg::strutil::Quote(text), address);
  }
  return port;
}

const ProxyEnvironment& EnvironmentProxies() {
  // Read on the first call and kept until the process ends; later changes to the environment are
  // not seen.
  static const ProxyEnvironment env{Getenv("HTTPS_PROXY", "https_proxy"), Getenv("NO_PROXY", "no_proxy")};
  return env;
}

// An empty optional means a direct connection, not a failure.
fendral::errors::Result<std::optional<ProxyURL>> ChooseProxy(const ProxyEnvironment& env, const std::string& address) {
  if (env.https_proxy.empty()) return std::optional<ProxyURL>();
  auto [host, port] = SplitHostPort(address);
  std::string lhost = ToLower(host);
  if (lhost == "localhost") return std::optional<ProxyURL>();
  if (auto ip = ParseIp(lhost); ip && IsLoopback(*ip)) return std::optional<ProxyURL>();
  if (Exempt(env.no_proxy, host, port)) return std::optional<ProxyURL>();

  std::string url = env.https_proxy;
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) {
    url = "http://" + url;
    // The length of "http", so that scheme_end + 3 is again where the authority starts.
    scheme_end = 4;
  }
  // The port a URL leaves out follows the scheme (443 for https, else 80).
  const std::string scheme = ToLower(url.substr(0, scheme_end)) == "https" ? "https" : "http";
  const AddressAuthority read = ReadAuthority(url, scheme_end + 3);
  // The address as the URL parser reads it, without the user and password
  // (its errors show the address).
  ORU_ASSIGN_OR_RETURN(URL parsed, ParseURL(scheme + "://" + read.shown.substr(scheme_end + 3)));
  return std::optional<ProxyURL>(ProxyURL{
      .host = JoinHostPort(parsed.host, std::to_string(parsed.port)), .user_info = read.user_info, .scheme = scheme});
}

}  // namespace pkg::netconn
