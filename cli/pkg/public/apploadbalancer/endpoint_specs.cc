/*
 * Turns the key-value listener flags into endpoint and HTTP/2 option messages. For one use of a
 * flag, BindFlags resets a scratch element and binds the properties to it, FlagsParsed copies the
 * element aside, and Parse later checks that copy and builds the message. A flag that was not used
 * yields an empty optional and no error. Parse changes no state, so it can serve both as an early
 * check and as the source of the value.
 */
#include "cli/pkg/public/apploadbalancer/endpoint_specs.h"

#include <arpa/inet.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::apploadbalancer {

namespace {

// Keeps the ports in the order typed and fails on the first text that is no number, so {"80",
// "443"} gives {80, 443} and {"80", "x"} gives an error and no ports.
Result<std::vector<int64_t>> ParsePorts(const std::vector<std::string>& ports) {
  if (ports.empty()) return clierrors::New("at least one port should be specified for endpoint");
  std::vector<int64_t> out;
  for (const auto& text : ports) {
    auto v = pkg::strutil::ParseInt(text, 10, 64);
    if (!v.ok()) return clierrors::WithMessage(v.error(), "failed to parse port number");
    out.push_back(*v);
  }
  return out;
}

// 4 for an IPv4 address (or an IPv4-mapped IPv6 one), 6 for other IPv6
// addresses, 0 for a text that is no address.
int AddressFamily(const std::string& text) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, text.c_str(), buf) == 1) return 4;
  if (inet_pton(AF_INET6, text.c_str(), buf) == 1) {
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(kMapped, kMapped + 12, buf) ? 4 : 6;
  }
  return 0;
}

}  // namespace

void EndpointSpecFlag::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // Reset before binding, so that ports or an address from an earlier use of the flag do not carry
  // over into this one.
  elem_ = Elem{.fs = fs};
  fs->StringArrayVar(&elem_.ports, "port", {},
                     kind_ == Kind::kInternalV4 ? "Port for the new listener." : "Port for the listener.");
  if (kind_ == Kind::kInternalV4) {
    fs->StringVar(&elem_.subnet_id, "subnet-id", "", "Subnet for internal endpoint.");
  } else {
    fs->StringVar(&elem_.address, "address", "", "Use allocated address for the listener.");
  }
}

// A copy, because the bound properties still point into elem_ and the next BindFlags overwrites
// it.
void EndpointSpecFlag::FlagsParsed() { parsed_ = elem_; }

Result<std::optional<v1::EndpointSpec>> EndpointSpecFlag::Parse() const {
  if (!parsed_) return std::optional<v1::EndpointSpec>();
  const Elem& e = *parsed_;
  v1::EndpointSpec spec;
  auto* address = spec.add_address_specs();
  if (kind_ == Kind::kInternalV4) {
    // Checked before the ports, so a use lacking both properties reports the subnet.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*e.fs, "subnet-id"));
    ORU_ASSIGN_OR_RETURN(auto ports, ParsePorts(e.ports));
    address->mutable_internal_ipv4_address_spec()->set_subnet_id(e.subnet_id);
    spec.mutable_ports()->Add(ports.begin(), ports.end());
    return std::optional<v1::EndpointSpec>(std::move(spec));
  }
  ORU_ASSIGN_OR_RETURN(auto ports, ParsePorts(e.ports));
  const bool v4 = kind_ == Kind::kExternalV4;
  // An empty address is accepted. The address spec is still created below, which records the kind
  // of endpoint wanted.
  if (!e.address.empty()) {
    const int family = AddressFamily(e.address);
    if (family == 0) {
      return clierrors::New(v4 ? "failed to parse endpoint ipv4 address" : "failed to parse endpoint ipv6 address");
    }
    if (v4 && family != 4) return clierrors::New("endpoint address is not IPv4");
    if (!v4 && family != 6) return clierrors::New("endpoint address is not IPv6");
  }
  if (v4) {
    address->mutable_external_ipv4_address_spec()->set_address(e.address);
  } else {
    address->mutable_external_ipv6_address_spec()->set_address(e.address);
  }
  spec.mutable_ports()->Add(ports.begin(), ports.end());
  return std::optional<v1::EndpointSpec>(std::move(spec));
}

void HTTP2OptionsFlag::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // The scratch element is replaced here, while parsed_ keeps the last completed use until
  // FlagsParsed runs again.
  pending_ = Elem{.fs = fs};
  fs->Int64Var(&pending_.max_concurrent_streams, "max-concurrent-streams", 0,
               "Max concurrent streams for HTTP2 listener.");
}

Result<std::optional<v1::Http2Options>> HTTP2OptionsFlag::Parse() const {
  if (!parsed_) return std::optional<v1::Http2Options>();
  // Zero is also the default, so the test is whether the property was given and not what its value
  // is.
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*parsed_->fs, "max-concurrent-streams"));
  v1::Http2Options options;
  options.set_max_concurrent_streams(parsed_->max_concurrent_streams);
  return std::optional<v1::Http2Options>(std::move(options));
}

}  // namespace cli::public_::apploadbalancer
