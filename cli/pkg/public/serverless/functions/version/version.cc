// serverless function version: the subgroup's tree.
#include "cli/pkg/public/serverless/functions/version/version.h"

#include "cli/pkg/public/serverless/functions/version/version_internal.h"

namespace cli::public_::serverless::functions::version {

framework::Command VersionCommand() {
  return framework::Command{
      .use = "version",
      .short_help = "Manage function versions",
      .sub_commands =
          {
              framework::Command{
                  .use = "create (--function-id <FUNCTION_ID>|--function-name <FUNCTION_NAME>) [Flags...] [Global "
                         "Flags...]",
                  .short_help = "Create new function version",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = NewVersionCreate(),
              },
          },
  };
}

}  // namespace cli::public_::serverless::functions::version
