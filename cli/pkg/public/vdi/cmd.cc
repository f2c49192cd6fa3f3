// The desktops group's tree and the descriptions of its two kinds.
#include "cli/pkg/public/vdi/vdi.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::vdi {

const resolver::Description& DesktopDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("desktop"),
      .NameDescription = "Desktop name.",
      .IDDescription = "Desktop id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::DesktopResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::DesktopArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

const resolver::Description& DesktopGroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("group"),
      .NameDescription = "Desktop group name.",
      .IDDescription = "Desktop group id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::DesktopGroupResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::DesktopGroupArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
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
