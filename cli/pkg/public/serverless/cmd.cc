// The serverless group's command tree.
#include "cli/pkg/public/serverless/apigateway/apigateway.h"
#include "cli/pkg/public/serverless/containers/container/container.h"
#include "cli/pkg/public/serverless/functions/function/function.h"
#include "cli/pkg/public/serverless/mdbproxy/mdbproxy.h"
#include "cli/pkg/public/serverless/network/network.h"
#include "cli/pkg/public/serverless/serverless.h"
#include "cli/pkg/public/serverless/trigger/trigger.h"

namespace cli::public_::serverless {

// Joins the resource groups under one command. It holds no commands of its own that act on a
// resource.
framework::Command CMD() {
  return framework::Command{
      .use = "serverless",
      .aliases = {"sls"},
      .short_help = "Manage Serverless resources.",
      .make_sub_commands =
          [] {
            // The child groups are made inside the lambda, when the children are asked for, and
            // not when CMD runs. A new group needs its Command() here and its header included
            // above.
            return std::vector<framework::Command>{
                functions::function::Command(),
                trigger::Command(),
                apigateway::Command(),
                containers::container::Command(),
                mdbproxy::Command(),
                network::Command(),
            };
          },
  };
}

}  // namespace cli::public_::serverless
