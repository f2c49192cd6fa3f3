/*
 * Binds the destination flags from one shared description, which looks a name up by a resolver and
 * takes an id without one.
 */
#include "cli/pkg/cmdcommon/move_cmd.h"

#include "cli/pkg/flags/binding.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::cmdcommon {

namespace {

// An id is used as typed: there is no lookup by id.
const resolver::Description& DestinationFolderDescription() {
  // Built on the first call and never deleted, so the reference stays valid even during static
  // destruction.
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("destination-folder"),
      .NameDescription = "Destination folder name.",
      .IDDescription = "Destination folder id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInCloudResolver(name, config.CloudID, sdk::sdkresolvers::FolderResolver,
                                                 {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver = [](std::string*, const std::string& id) { return resolver::NoResolver(id); },
  };
  return *kDesc;
}

}  // namespace

// `DestinationFolder` is null until this has run, so flags must be bound before a resolver or an
// id is asked for.
void MoveCmd::BindFlags(pkg::cmdline::FlagSet& command_flags) {
  flags::CommandLineFlags fs(command_flags);
  DestinationFolder = DestinationFolderDescription().BindFlag(fs);
}

}  // namespace cli::cmdcommon
