#include "sdk/pkg/grpcclient/channel_peer.h"

#include <arpa/inet.h>
#include <grpc/grpc.h>
#include <grpc/support/alloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pkg/netconn/proxy.h"
#include "pkg/strutil/numbers.h"

namespace sdk::grpcclient {

namespace {

// One registry answer, parsed; null when there is none or it is no JSON.
nlohmann::json Registry(char* text) {
  if (text == nullptr) return nullptr;
  std::unique_ptr<char, decltype(&gpr_free)> owned(text, gpr_free);
  return nlohmann::json::parse(text, nullptr, false);
}

bool Ready(const nlohmann::json& node) {
  const auto& data = node.value("data", nlohmann::json::object());
  return data.is_object() && data.value("state", nlohmann::json::object()).value("state", "") == "READY";
}

// The registry's ids are decimal texts; 0 (no such id) for anything else.
intptr_t IdOf(const nlohmann::json& ref, const char* key) {
  const auto& id = ref.value(key, nlohmann::json());
  if (!id.is_string()) return 0;
  auto value = pkg::strutil::ParseUint(id.get<std::string>(), 10, 63);
  return value.ok() ? static_cast<intptr_t>(*value) : 0;
}

// A socket's name reads like "chttp2 ipv4:192.0.2.10:443".
std::optional<std::string> PeerOfSocketName(const std::string& name) {
  std::string address = name.substr(name.find(' ') + 1);
  for (const char* scheme : {"ipv4:", "ipv6:", "unix:"}) {
    if (address.starts_with(scheme)) return address.substr(std::char_traits<char>::length(scheme));
  }
  return std::nullopt;
}

// The peer of a target that names an IP address and a port: that address,
// in its usual form, and that port; the registry need not be asked.
std::optional<std::string> LiteralPeer(const std::string& target) {
  auto [host, port] = pkg::netconn::SplitHostPort(target);
  if (port.empty()) return std::nullopt;
  in6_addr bytes{};
  char text[INET6_ADDRSTRLEN] = {};
  if (::inet_pton(AF_INET, host.c_str(), &bytes) == 1) {
    return pkg::netconn::JoinHostPort(::inet_ntop(AF_INET, &bytes, text, sizeof text), port);
  }
  if (::inet_pton(AF_INET6, host.c_str(), &bytes) == 1) {
    return pkg::netconn::JoinHostPort(::inet_ntop(AF_INET6, &bytes, text, sizeof text), port);
  }
  return std::nullopt;
}

// Each subchannel node of the registry's channels of `target` (of the ready
// ones only, with `ready`), in the order the channel made them, until `fn`
// returns true.
template <typename Fn>
void ForEachSubchannel(const std::string& target, bool ready, Fn fn) {
  const nlohmann::json top = Registry(grpc_channelz_get_top_channels(0));
  if (!top.is_object() || !top.value("channel", nlohmann::json()).is_array()) return;
  for (const auto& channel : top["channel"]) {
    if (!channel.is_object() || (ready && !Ready(channel))) continue;
    if (channel.value("data", nlohmann::json::object()).value("target", "") != target) continue;
    for (const auto& ref : channel.value("subchannelRef", nlohmann::json::array())) {
      if (!ref.is_object()) continue;
      const nlohmann::json sub = Registry(grpc_channelz_get_subchannel(IdOf(ref, "subchannelId")));
      if (!sub.is_object() || !sub.value("subchannel", nlohmann::json()).is_object()) continue;
      const auto& node = sub["subchannel"];
      if (ready && !Ready(node)) continue;
      if (fn(node)) return;
    }
  }
}

}  // namespace

std::optional<std::string> ConnectedPeer(const std::string& target) try {
  if (auto literal = LiteralPeer(target)) return literal;
  std::optional<std::string> peer;
  ForEachSubchannel(target, /*ready=*/true, [&](const nlohmann::json& node) {
    for (const auto& socket : node.value("socketRef", nlohmann::json::array())) {
      if (!socket.is_object() || !socket.value("name", nlohmann::json()).is_string()) continue;
      if ((peer = PeerOfSocketName(socket["name"].get<std::string>()))) return true;
    }
    return false;
  });
  return peer;
} catch (const nlohmann::json::exception&) {
  // A registry answer of another shape than the one read here.
  return std::nullopt;
}

std::vector<std::string> DialledAddresses(const std::string& target) try {
  std::vector<std::string> addresses;
  ForEachSubchannel(target, /*ready=*/false, [&](const nlohmann::json& node) {
    const std::string address = node.value("data", nlohmann::json::object()).value("target", "");
    if (!address.empty() && std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(address);
    }
    return false;
  });
  return addresses;
} catch (const nlohmann::json::exception&) {
  return {};
}

}  // namespace sdk::grpcclient
