#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/vpc/vpc.h"

namespace cli::public_::vpc {

framework::Command CMD() {
  return framework::Command{
      .use = "vpc",
      .short_help =
          fmt::format("Manage {} Virtual Private Rudud resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{
                NetworkCMD(), RouteTableCMD(), SecurityGroupCMD(), SubnetCMD(), AddressCMD(), GatewayCMD(),
            };
          },
  };
}

}  // namespace cli::public_::vpc
