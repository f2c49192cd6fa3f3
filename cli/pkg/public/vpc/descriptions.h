// How the VPC kinds are named on the command line: one description per kind,
// and the next hop of a route and the target of a security-group rule, which
// name gateways and security groups with usages of their own. A name is looked
// up in the profile's folder; an id is fetched with the kind's Get.
//
//   auto flag = vpc::NetworkDescription().BindFlag(fs);  // --network-id, --network-name
#pragma once

#include <string>

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::vpc {

// Each is built on first use and kept for the life of the program.
const resolver::Description& NetworkDescription();
const resolver::Description& SubnetDescription();
const resolver::Description& AddressDescription();
const resolver::Description& RouteTableDescription();
// Gateways: the gateway commands' own, and a route's next hop.
const resolver::Description& GatewayDesc();
const resolver::Description& NextHopGatewayDesc();
// Security groups: the group commands' own, and a rule's target.
const resolver::Description& SGDesc();
const resolver::Description& TargetSGDesc();

// The gateway and security-group kinds with the given flag usages.
resolver::Description MakeGWDescription(std::string id_usage, std::string name_usage);
resolver::Description MakeSGDescription(std::string id_usage, std::string name_usage);

}  // namespace cli::public_::vpc
