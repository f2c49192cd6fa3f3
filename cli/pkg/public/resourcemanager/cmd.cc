
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/resourcemanager/resourcemanager.h"

namespace cli::public_::resourcemanager {

framework::Command CMD() {
  return framework::Command{
      .use = "resource-manager",
      .aliases = {"resource"},
      .short_help = fmt::format("Manage {} Resource Manager resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands = [] { return std::vector<framework::Command>{CloudCMD(), FolderCMD()}; },
      .suggest_for = {"organizations", "projects"},
  };
}

}  // namespace cli::public_::resourcemanager
