/*
 * Builds the load-balancer command, also reachable as "balancer" or "lb", over the network load
 * balancer and target group commands. Those two are made when make_sub_commands is called, not
 * together with their parent.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/loadbalancer/holders.h"
#include "cli/pkg/public/loadbalancer/loadbalancer.h"

namespace cli::public_::loadbalancer {

framework::Command CMD() {
  return framework::Command{
      .use = "load-balancer",
      .aliases = {"balancer", "lb"},
      .short_help =
          fmt::format("Manage {} Load Balancer resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] { return std::vector<framework::Command>{NetworkLoadBalancerCommand(), TargetGroupCommand()}; },
  };
}

}  // namespace cli::public_::loadbalancer
