// The key=value specification of one network interface of a node group's
// nodes ("subnets=[subnet-a,front],ipv4-address=nat,security-group-ids=sg-1"):
// the wire message and the lookups that turn its subnet names into ids.
//
//   networkinterfacespec::Network net;
//   net.BindFlags(kv_fs);
//   ... the occurrence is parsed into kv_fs ...
//   ORU_ASSIGN_OR_RETURN(auto parsed, net.Parse(config.FolderID));
//   ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, parsed.lookups));   // fills parsed.spec
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"

namespace cli::public_::k8s::networkinterfacespec {

using NetworkInterfaceSpec = ::zarvok::cloud::k8s::v1::NetworkInterfaceSpec;
using NodeAddressSpec = ::zarvok::cloud::k8s::v1::NodeAddressSpec;

// "nat" gives a one-to-one NAT of the version, "auto" an internal address
// only; anything else is a user error naming `property`.
fendral::errors::Result<NodeAddressSpec> AddressSpecForAddress(const std::string& property, const std::string& value,
                                                               ::zarvok::cloud::k8s::v1::IpVersion version);

// Binds its fields by address: keep it in place from BindFlags to Parse.
class Network {
 public:
  struct Parsed {
    // The lookups write the subnet ids into its entries: keep it in place
    // until they ran.
    std::unique_ptr<NetworkInterfaceSpec> spec;
    std::vector<resolver::ResolverPtr> lookups;  // one per subnets entry, in order
  };

  // The set must outlive this spec: Parse asks it which properties were given.
  void BindFlags(keyvalue::FlagSet& fs);
  // User errors, unprefixed.
  fendral::errors::Result<Parsed> Parse(const std::string& folder_id) const;

  std::vector<std::string> Subnets;
  std::string IPv4Address;
  std::string IPv6Address;
  std::vector<std::string> SecurityGroupIDs;

 private:
  const keyvalue::FlagSet* fs_ = nullptr;
};

}  // namespace cli::public_::k8s::networkinterfacespec
