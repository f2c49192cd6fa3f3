#include "sdk/dial/target.h"

#include <arpa/inet.h>
#include <sys/un.h>

#include <cctype>
#include <optional>

#include "fendral/errors/wrapper.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/proxy.h"
#include "pkg/strutil/quote.h"

namespace sdk::dial {

namespace {

using fendral::errors::Result;
using pkg::strutil::Quote;

// A target split as the runtime splits it: "scheme:", "//authority" (its
// user information left out), the path, and the query and fragment left
// out; the authority and the path percent-decoded.
struct Parts {
  std::string scheme;
  bool has_authority = false;
  std::string authority;
  std::string path;
};

// The length of the text's scheme (a letter, then letters, digits, "+", "-"
// or ".", then ":"); nothing when it starts with none.
std::optional<size_t> SchemeSize(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  for (char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return colon;
}

// Nothing when the text does not start with a scheme.
std::optional<Parts> Split(std::string_view text) {
  const std::optional<size_t> colon = SchemeSize(text);
  if (!colon) return std::nullopt;
  Parts parts{.scheme = std::string(text.substr(0, *colon))};
  std::string rest(text.substr(*colon + 1));
  if (rest.starts_with("//")) {
    const pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(text, *colon + 3);
    parts.has_authority = true;
    parts.authority = pkg::netconn::PercentDecoded(read.host_port);
    rest = read.rest;
  }
  parts.path =
      pkg::netconn::PercentDecoded(std::string_view(rest).substr(0, std::min(rest.find_first_of("?#"), rest.size())));
  return parts;
}

// An IPv6 address may carry its zone ("fe80::1%eth0").
bool IsIPv4(const std::string& host) {
  in_addr a{};
  return ::inet_pton(AF_INET, host.c_str(), &a) == 1;
}
bool IsIPv6(const std::string& host) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, host.substr(0, host.find('%')).c_str(), &a) == 1;
}
bool IsIP(const std::string& host) { return IsIPv4(host) || IsIPv6(host); }

struct HostPort {
  std::string host;
  std::string port;  // empty when none is given
};

// "host:port", "[v6]:port", "[v6]", a host with no colon, or, with more
// than one colon, all of it a host (a bare IPv6 address). Nothing for
// brackets that do not hold an IPv6-like host or are followed by more than
// a port.
std::optional<HostPort> SplitHostPort(std::string_view text) {
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string host(text.substr(1, close - 1));
    if (host.find(':') == std::string::npos) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return HostPort{host, ""};
    if (rest[0] != ':') return std::nullopt;
    return HostPort{host, std::string(rest.substr(1))};
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    return HostPort{std::string(text), ""};
  }
  return HostPort{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// The number the runtime takes from a port text, as C's atoi does: blanks,
// a sign and the digits after them, the rest left out; 0 without a digit.
// Bounded: a number past 65535 stays past it.
long LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value <= 65535) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The port of a port text; a host name may also give the names "https" and
// "http". The runtime would dial port 0 for a text without a number and
// the number modulo 65536 for one past the range: those are refused.
Result<int> ReadPort(const std::string& text, bool for_name, std::string_view target) {
  if (for_name && text == "https") return 443;
  if (for_name && text == "http") return 80;
  const long value = LeadingNumber(text);
  if (value >= 1 && value <= 65535) return static_cast<int>(value);
  // No text outside the range is a port of the tool's own reading either:
  // its error names the port.
  return pkg::netconn::ParsePort(text, Quote(target)).error();
}

// The endpoint to give for a host and port, for a message.
std::string Suggested(const HostPort& at) {
  return pkg::netconn::JoinHostPort(at.host, at.port.empty() ? std::to_string(kDefaultPort) : at.port);
}

fendral::errors::Error SchemeRefused(const Parts& parts) {
  auto split = SplitHostPort(parts.authority);
  const std::string as = split && !split->host.empty() ? Quote(Suggested(*split)) : std::string("host:port");
  return fendral::errors::Newf("the scheme {} is not one the connection can use: give the endpoint as {}",
                               Quote(parts.scheme), as);
}

// The schemes of addresses and sockets take nothing between "//" and the
// path.
fendral::errors::Error NoAuthority(const Parts& parts) {
  if (parts.authority.empty()) return nullptr;
  return fendral::errors::Newf("the scheme {} takes no host after \"//\"", Quote(parts.scheme));
}

// The "dns" reading: a host and port, the name looked up by the system or
// by `name_server`. `fallback`: the target's own scheme, when it has one
// the runtime does not know and so reads the whole as a host and port.
Result<Target> ReadHost(std::string_view host_port, std::string name_server, std::string_view target,
                        const std::optional<Parts>& fallback) {
  auto split = SplitHostPort(host_port);
  if (!split) {
    return fendral::errors::Plain("the endpoint is none of \"host:port\", \"[IPv6 address]:port\" and \"host\"");
  }
  if (split->host.empty()) return fendral::errors::Plain("the endpoint names no host");
  const bool ip = IsIP(split->host);
  // A scheme the runtime does not know, with more after it than a port
  // ("IPV4:127.0.0.1:443"), leaves a host that no name service knows.
  if (fallback && !ip && split->host.find(':') != std::string::npos) return SchemeRefused(*fallback);
  // A name server is asked only for a name: the runtime takes an address
  // as it is, whatever stands before it.
  if (!ip && !name_server.empty()) ORU_RETURN_IF_ERROR(ReadNameServer(name_server));
  Target t{.kind = Target::Kind::kHost, .name_server = std::move(name_server), .authority = std::string(host_port)};
  if (split->port.empty()) {
    // The runtime would take port 0 for an address.
    if (ip) {
      return fendral::errors::Newf("an IP address needs a port: give the endpoint as {}", Quote(Suggested(*split)));
    }
    t.addresses.push_back({.host = split->host, .port = kDefaultPort});
    return t;
  }
  ORU_ASSIGN_OR_RETURN(int port, ReadPort(split->port, !ip, target));
  t.addresses.push_back({.host = split->host, .port = port});
  return t;
}

// "ipv4:" and "ipv6:": addresses of that family, each with its port,
// separated by commas.
Result<Target> ReadAddresses(const Parts& parts, std::string_view target) {
  const bool v6 = parts.scheme == "ipv6";
  ORU_RETURN_IF_ERROR(NoAuthority(parts));
  std::string_view list = parts.path;
  if (list.starts_with('/')) list.remove_prefix(1);
  if (list.empty()) return fendral::errors::Plain("the endpoint names no address");
  Target t{.kind = Target::Kind::kAddresses, .authority = std::string(list)};
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view entry = list.substr(start, comma - start);
    start = comma + 1;
    auto split = SplitHostPort(entry);
    if (!split || !(v6 ? IsIPv6(split->host) : IsIPv4(split->host))) {
      return fendral::errors::Newf("the address {} of the endpoint is no {} address", Quote(entry),
                                   v6 ? "IPv6" : "IPv4");
    }
    if (split->port.empty()) return fendral::errors::Newf("the address {} of the endpoint names no port", Quote(entry));
    ORU_ASSIGN_OR_RETURN(int port, ReadPort(split->port, false, target));
    t.addresses.push_back({.host = split->host, .port = port});
  }
  return t;
}

Result<Target> ReadSocket(const Parts& parts) {
  ORU_RETURN_IF_ERROR(NoAuthority(parts));
  const bool abstract = parts.scheme == "unix-abstract";
  if (parts.path.empty()) return fendral::errors::Plain("the endpoint names no socket");
  // An abstract name starts after a NUL of its own.
  const size_t longest = sizeof(sockaddr_un::sun_path) - 1;
  if (parts.path.size() > longest) {
    return fendral::errors::Newf("the endpoint's socket name is longer than {} bytes", longest);
  }
  return Target{.kind = abstract ? Target::Kind::kUnixAbstract : Target::Kind::kUnixPath,
                .socket = parts.path,
                .authority = "localhost"};
}

// The address list of "ipv4:" and "ipv6:" from `begin` on, each address
// read as a host and port ("[v6]:port" with its user information inside
// the brackets, as "ipv6:[user@::1]:443" gives it).
pkg::netconn::AddressAuthority ReadListAuthority(std::string_view target, size_t begin) {
  pkg::netconn::AddressAuthority out{.shown = std::string(target.substr(0, begin))};
  const std::string_view list = target.substr(begin);
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view entry = list.substr(start, comma - start);
    const size_t host_at = entry.starts_with('[') ? 1 : 0;
    const pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(entry, host_at);
    out.has_user_info = out.has_user_info || read.has_user_info;
    if (out.user_info.empty()) out.user_info = read.user_info;
    if (start > 0) out.shown += ',';
    out.shown += read.shown;
    start = comma + 1;
  }
  return out;
}

}  // namespace

Result<Target::Address> ReadNameServer(std::string_view server) {
  auto split = SplitHostPort(server);
  if (!split || !IsIP(split->host)) {
    return fendral::errors::Newf("the endpoint's name server {} is no IP address", Quote(server));
  }
  Target::Address at{.host = split->host, .port = kNameServerPort};
  if (!split->port.empty()) {
    ORU_ASSIGN_OR_RETURN(at.port, pkg::netconn::ParsePort(split->port, Quote(server)));
  }
  return at;
}

pkg::netconn::AddressAuthority ReadTargetAuthority(std::string_view target) {
  const std::optional<size_t> colon = SchemeSize(target);
  const std::string_view scheme = colon ? target.substr(0, *colon) : std::string_view();
  const bool dns = scheme == "dns";
  const bool addresses = scheme == "ipv4" || scheme == "ipv6";
  if (colon && target.substr(*colon + 1).starts_with("//")) {
    const size_t begin = *colon + 3;
    if (dns) {
      // "dns://server/user@host:port": the "@" after the server's "/" is the
      // host's, whose host and port hold no "/".
      const size_t at = target.rfind('@');
      const size_t slash = target.find('/', begin);
      if (at != std::string_view::npos && at > slash && target.find('/', at) == std::string_view::npos) {
        const pkg::netconn::AddressAuthority server = pkg::netconn::ReadAuthority(target.substr(0, slash), begin);
        const pkg::netconn::AddressAuthority host = pkg::netconn::ReadAuthority(target, slash + 1);
        pkg::netconn::AddressAuthority read = server;
        read.has_user_info = true;
        read.shown = server.shown + host.shown.substr(slash);
        return read;
      }
    }
    pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(target, begin);
    if (addresses && read.host_port.empty()) {
      // "ipv4:///host:port": the list after the empty authority.
      return ReadListAuthority(target, std::min(begin + 1, target.size()));
    }
    if (!dns || !read.rest.starts_with('/')) return read;
    // "dns://server/host:port": the host and port are read as an authority
    // too, whose "@" stands after an empty server ("dns:///user@host:port").
    const pkg::netconn::AddressAuthority host =
        pkg::netconn::ReadAuthority(read.shown, *colon + 3 + read.host_port.size() + 1);
    read.has_user_info = read.has_user_info || host.has_user_info;
    read.shown = host.shown;
    return read;
  }
  if (dns) return pkg::netconn::ReadAuthority(target, *colon + 1);
  if (addresses) return ReadListAuthority(target, *colon + 1);
  // Sockets have no authority without "//".
  if (scheme == "unix" || scheme == "unix-abstract") {
    return pkg::netconn::ReadAuthority(target, target.size());
  }
  // Read as "dns:///" and the text: all of it is a host and port.
  return pkg::netconn::ReadAuthority(target, 0);
}

std::string Target::Address::HostPort() const { return pkg::netconn::JoinHostPort(host, std::to_string(port)); }

bool Target::LooksUpName() const { return kind == Kind::kHost && !IsIP(addresses.front().host); }

Result<Target> ReadTarget(std::string_view target) {
  // No form of target takes a user or password: the channel would drop them
  // or look them up as part of the host.
  ORU_RETURN_IF_ERROR(pkg::netconn::RefuseUserInfo(ReadTargetAuthority(target)));
  const std::optional<Parts> parts = Split(target);
  if (parts) {
    const std::string& scheme = parts->scheme;
    if (scheme == "dns") {
      std::string_view host_port = parts->path;
      if (host_port.starts_with('/')) host_port.remove_prefix(1);
      return ReadHost(host_port, parts->authority, target, std::nullopt);
    }
    if (scheme == "ipv4" || scheme == "ipv6") return ReadAddresses(*parts, target);
    if (scheme == "unix" || scheme == "unix-abstract") return ReadSocket(*parts);
    // "https://host:port" would be looked up as the name "https://host".
    if (parts->has_authority) return SchemeRefused(*parts);
  }
  // As the runtime does: "dns:///" before the whole text.
  const std::optional<Parts> as_name = Split("dns:///" + std::string(target));
  std::string_view host_port = as_name->path;
  host_port.remove_prefix(1);
  return ReadHost(host_port, "", target, parts);
}

}  // namespace sdk::dial
