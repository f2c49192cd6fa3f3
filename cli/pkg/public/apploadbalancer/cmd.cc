/*
 * Builds the application-load-balancer command, alias alb, as a bare parent whose children come
 * from a callback, so the five resource command groups are constructed when that callback runs and
 * not when CMD itself is called.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/apploadbalancer.h"

namespace cli::public_::apploadbalancer {

framework::Command CMD() {
  return framework::Command{
      .use = "application-load-balancer",
      .aliases = {"alb"},
      .short_help = fmt::format("Manage {} Application Load Balancer resources",
                                buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{LoadBalancerCommand(), BackendGroupCommand(), HTTPRouterCommand(),
                                                   VirtualHostCommand(), TargetGroupCommand()};
          },
  };
}

}  // namespace cli::public_::apploadbalancer
