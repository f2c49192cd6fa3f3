#include "cli/pkg/public/vpc/descriptions.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::vpc {

namespace {

namespace sr = sdk::sdkresolvers;
using cmdcommon::descriptions::FolderKindDescription;

// The description made once by `make`, kept for the life of the program.
template <class Make>
const resolver::Description& Kept(Make make) {
  static const resolver::Description* const kDesc = new resolver::Description(make());
  return *kDesc;
}

}  // namespace

resolver::Description MakeGWDescription(std::string id_usage, std::string name_usage) {
  return FolderKindDescription("gateway", std::move(name_usage), std::move(id_usage), sr::GatewayResolver,
                               resolver::GatewayArgResolver);
}

resolver::Description MakeSGDescription(std::string id_usage, std::string name_usage) {
  return FolderKindDescription("security-group", std::move(name_usage), std::move(id_usage), sr::SecurityGroupResolver,
                               resolver::SecurityGroupArgResolver);
}

const resolver::Description& NetworkDescription() {
  return Kept([] {
    return FolderKindDescription("network", "Network name.", "Network id.", sr::NetworkResolver,
                                 resolver::NetworkArgResolver);
  });
}

const resolver::Description& SubnetDescription() {
  return Kept([] {
    return FolderKindDescription("subnet", "Subnet name.", "Subnet id.", sr::SubnetResolver,
                                 resolver::SubnetArgResolver);
  });
}

const resolver::Description& AddressDescription() {
  return Kept([] {
    return FolderKindDescription("address", "Address name.", "Address id.", sr::AddressResolver,
                                 resolver::AddressArgResolver);
  });
}

const resolver::Description& RouteTableDescription() {
  return Kept([] {
    return FolderKindDescription("route-table", "Route table name.", "Route table id.", sr::RouteTableResolver,
                                 resolver::RouteTableArgResolver);
  });
}

const resolver::Description& GatewayDesc() {
  return Kept([] { return MakeGWDescription("Gateway id.", "Gateway name."); });
}

const resolver::Description& NextHopGatewayDesc() {
  return Kept([] {
    return MakeGWDescription("ID of the gateway to use as next hop.", "Name of the gateway to use as next hop.");
  });
}

const resolver::Description& SGDesc() {
  return Kept([] { return MakeSGDescription("Security group's id.", "Security group's name."); });
}

const resolver::Description& TargetSGDesc() {
  return Kept([] { return MakeSGDescription("Target security group's id.", "Target security group's name."); });
}

}  // namespace cli::public_::vpc
