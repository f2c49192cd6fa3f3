// The desktops group's tree and the descriptions of its two kinds.
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/vdi/vdi.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::vdi {

const resolver::Description& DesktopDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "desktop", "Desktop name.", "Desktop id.", sdk::sdkresolvers::DesktopResolver, resolver::DesktopArgResolver));
  return *kDesc;
}

const resolver::Description& DesktopGroupDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "group", "Desktop group name.", "Desktop group id.", sdk::sdkresolvers::DesktopGroupResolver,
          resolver::DesktopGroupArgResolver));
  return *kDesc;
}

framework::Command CMD() {
  return framework::Command{
      .use = "desktops",
      .short_help = "[PREVIEW] Manage Desktop resources",
      .make_sub_commands = [] { return std::vector<framework::Command>{DesktopCommand(), DesktopGroupCommand()}; },
  };
}

}  // namespace cli::public_::vdi
