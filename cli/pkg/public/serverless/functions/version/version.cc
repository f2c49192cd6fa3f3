// serverless function version: the subgroup's tree.
#include "cli/pkg/public/serverless/functions/version/version.h"

#include "cli/pkg/public/serverless/functions/version/version_internal.h"

namespace cli::public_::serverless::functions::version {

// Splices create into the list from VersionQueries, which must hold at least two entries for
// begin() + 2 to be valid. With its seven entries the result runs list, get, create, delete and so
// on; a new entry at the head would shift create.
framework::Command VersionCommand() {
  std::vector<framework::Command> commands = VersionQueries();
  // create stands third, after list and get.
  commands.insert(commands.begin() + 2,
                  framework::Command{
                      .use = "create (--function-id <FUNCTION_ID>|--function-name <FUNCTION_NAME>) [Flags...] [Global "
                             "Flags...]",
                      .short_help = "Create new function version",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = NewVersionCreate(),
                  });
  return framework::Command{.use = "version", .short_help = "Manage function versions", .sub_commands = commands};
}

}  // namespace cli::public_::serverless::functions::version
