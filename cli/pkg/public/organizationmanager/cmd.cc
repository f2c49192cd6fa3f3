#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/organizationmanager/oslogin/oslogin.h"

namespace cli::public_::organizationmanager {

framework::Command CMD() {
  return framework::Command{
      .use = "organization-manager",
      .short_help = fmt::format("Manage {} Organization Manager resources",
                                buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{organizationCommand(), federationCommand(), userCommand(),
                                                   groupCommand(), oslogin::CMD()};
          },
      .suggest_for = {"organizations"},
  };
}

}  // namespace cli::public_::organizationmanager
