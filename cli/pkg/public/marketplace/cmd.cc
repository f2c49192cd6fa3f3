/*
 * Builds the root of the marketplace group, marked unreleased, and leaves its one child, the
 * license manager's command, to a callback that makes it on request.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/marketplace/licensemanager/licensemanager.h"
#include "cli/pkg/public/marketplace/marketplace.h"

namespace cli::public_::marketplace {

framework::Command CMD() {
  return framework::Command{
      .use = "marketplace",
      .aliases = {"mkt"},
      .short_help = fmt::format("Manage {} Marketplace resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands = [] { return std::vector<framework::Command>{licensemanager::CMD()}; },
      .unreleased = true,
  };
}

}  // namespace cli::public_::marketplace
