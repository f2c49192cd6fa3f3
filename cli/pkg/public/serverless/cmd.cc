// The serverless group's command tree.
#include "cli/pkg/public/serverless/functions/function/function.h"
#include "cli/pkg/public/serverless/serverless.h"

namespace cli::public_::serverless {

framework::Command CMD() {
  return framework::Command{
      .use = "serverless",
      .aliases = {"sls"},
      .short_help = "Manage Serverless resources.",
      .make_sub_commands = [] { return std::vector<framework::Command>{functions::function::Command()}; },
  };
}

}  // namespace cli::public_::serverless
