#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "cli/pkg/public/k8s/k8s.h"

namespace cli::public_::container {

namespace {

framework::Command RegistryCommand() {
  return framework::Command{
      .use = "registry",
      .aliases = {"registries", "reg"},
      .short_help = "Manage registries.",
      .sub_commands = {credhelper::ConfigureCMD()},
  };
}

}  // namespace

framework::Command CMD() {
  return framework::Command{
      .use = "container",
      .short_help = "Manage Container resources.",
      .sub_commands = {RegistryCommand(), k8s::ClusterCommand(), k8s::NodeGroupCommand(),
                       credhelper::DockerCredentialCMD()},
  };
}

}  // namespace cli::public_::container
