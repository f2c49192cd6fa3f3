// The `vpc` group: networks, subnets, addresses, route tables, gateways and
// security groups of the virtual private cloud service.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::vpc {

framework::Command CMD();

// The subgroups, in the group's order.
framework::Command NetworkCMD();
framework::Command RouteTableCMD();
framework::Command SecurityGroupCMD();
framework::Command SubnetCMD();
framework::Command AddressCMD();
framework::Command GatewayCMD();

}  // namespace cli::public_::vpc
