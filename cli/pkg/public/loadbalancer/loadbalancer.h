// The load-balancer group: network load balancers with their listeners and
// attached target groups, and their target groups.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::loadbalancer {

framework::Command CMD();

}  // namespace cli::public_::loadbalancer
