#include "cli/pkg/public/k8s/internal/networkinterfacespec/network.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/strutil/quote.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::k8s::networkinterfacespec {

namespace v1 = ::zarvok::cloud::k8s::v1;
using fendral::errors::Result;

Result<NodeAddressSpec> AddressSpecForAddress(const std::string& property, const std::string& value,
                                              v1::IpVersion version) {
  NodeAddressSpec spec;
  if (value == "nat") {
    spec.mutable_one_to_one_nat_spec()->set_ip_version(version);
    return spec;
  }
  if (value == "auto") return spec;
  return framework::clierrors::Newf("value for {} must be {} or {}, not {}", pkg::strutil::Quote(property),
                                    pkg::strutil::Quote("auto"), pkg::strutil::Quote("nat"),
                                    pkg::strutil::Quote(value));
}

void Network::BindFlags(keyvalue::FlagSet& fs) {
  fs_ = &fs;
  fs.StringArrayVar(&Subnets, "subnets", {},
                     "Specifies the subnets for the interface, subnets=[id1,id2],subnets=id3It is expected, that "
                     "there is one subnet for each node group location zone.Can use either names or subnet ids, or "
                     "both.");
  fs.StringVar(&IPv4Address, "ipv4-address", "",
                "Use 'auto' to assigns internal IPv4 address to the interface.Use 'nat' to use One-to-One NAT on the "
                "interface.");
  fs.StringVar(&IPv6Address, "ipv6-address", "",
                "Use 'auto' to assigns internal IPv6 address to the interface.Use 'nat' to use One-to-One NAT on the "
                "interface.");
  fs.StringArrayVar(&SecurityGroupIDs, "security-group-ids", {},
                     "Security groups for the network interface, security-group-ids=[id1,id2],security-group-ids=id3");
}

Result<Network::Parsed> Network::Parse(const std::string& folder_id) const {
  Parsed out{.spec = std::make_unique<NetworkInterfaceSpec>()};
  NetworkInterfaceSpec& spec = *out.spec;
  if (fs_->Changed("ipv4-address")) {
    ORU_ASSIGN_OR_RETURN(*spec.mutable_primary_v4_address_spec(),
                         AddressSpecForAddress("ipv4-address", IPv4Address, v1::IPV4));
  }
  if (fs_->Changed("ipv6-address")) {
    ORU_ASSIGN_OR_RETURN(*spec.mutable_primary_v6_address_spec(),
                         AddressSpecForAddress("ipv6-address", IPv6Address, v1::IPV6));
  }
  for (const auto& subnet : Subnets) spec.add_subnet_ids(subnet);
  for (const auto& id : SecurityGroupIDs) spec.add_security_group_ids(id);
  for (int i = 0; i < spec.subnet_ids_size(); ++i) {
    out.lookups.push_back(resolver::WriteIDTo(
        resolver::IDOrNameInFolder(spec.subnet_ids(i), folder_id, sdk::sdkresolvers::SubnetResolver,
                                   resolver::SubnetArgResolver, "subnet"),
        spec.mutable_subnet_ids(i)));
  }
  return out;
}

}  // namespace cli::public_::k8s::networkinterfacespec
