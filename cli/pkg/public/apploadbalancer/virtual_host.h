// The virtual-host subgroup's parts: the kind of a virtual host (a plain name
// inside an HTTP router named by its flag pair) and the route commands.
#pragma once

#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::apploadbalancer {

const resourcecmd::Kind& VirtualHostKind();

// append-, prepend-, insert-, update- and remove-<kind>-route for "http" and
// "grpc", in the subgroup's order.
std::vector<framework::Command> HTTPRouteCommands();
std::vector<framework::Command> GRPCRouteCommands();

}  // namespace cli::public_::apploadbalancer
