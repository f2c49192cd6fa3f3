#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "cli/pkg/public/k8s/k8s.h"

namespace cli::public_::container {

framework::Command CMD() {
  return framework::Command{
      .use = "container",
      .short_help = "Manage Container resources.",
      // Made when the run enters the group (docker runs the helper for
      // every pull: only its own branch of the tree is needed then).
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{RegistryCommand(),         RepositoryCommand(),
                                                   ImageCommand(),            k8s::ClusterCommand(),
                                                   k8s::NodeGroupCommand(),   credhelper::DockerCredentialCMD()};
          },
  };
}

}  // namespace cli::public_::container
