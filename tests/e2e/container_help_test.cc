// The help of the container group, of each of its own subgroups (the
// cluster and node-group trees have theirs with the Kubernetes group) and of
// configure-docker. To refresh a golden, run the command line with --help
// and check it line by line.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

TEST(ContainerHelpTest, Goldens) {
  ExpectHelp({
      {{"container"},
       "Manage Container resources.\n"
       "\n"
       "Usage:\n"
       "  oru container <group>\n"
       "\n"
       "Groups:\n"
       "  registry          Manage registries.\n"
       "  repository        Manage Docker image repositories.\n"
       "  image             Manage Docker images.\n"
       "  cluster           Manage Kubernetes clusters.\n"
       "  node-group        Manage node groups.\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"container", "registry"},
       "Manage registries.\n"
       "\n"
       "Usage:\n"
       "  oru container registry <command>\n"
       "\n"
       "Aliases:\n"
       "  registries, reg\n"
       "\n"
       "Commands:\n"
       "  get                   Get information about a registry.\n"
       "  list                  List registries.\n"
       "  create                Create a registry.\n"
       "  update                Modify configuration or attributes of a registry.\n"
       "  add-labels            Add labels to a registry.\n"
       "  remove-labels         Remove labels from a registry.\n"
       "  delete                Delete a registry.\n"
       "  list-access-bindings  List access bindings for the specified registry\n"
       "  set-access-bindings   Set access bindings for the specified registry and delete all existing access bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified registry\n"
       "  remove-access-binding Remove access binding for the specified registry\n"
       "  list-ip-permissions   List ip permissions for the specified registry\n"
       "  set-ip-permissions    Set ip permissions for the specified registry and delete all existing ip permission if there were any\n"
       "  add-ip-permissions    Add ip permissions for the specified registry\n"
       "  remove-ip-permissions Remove ip permissions for the specified registry\n"
       "  configure-docker      Configure docker to use Zarvok Rudud credential helper.\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"container", "repository"},
       "Manage Docker image repositories.\n"
       "\n"
       "Usage:\n"
       "  oru container repository <group|command>\n"
       "\n"
       "Aliases:\n"
       "  repositories, repo\n"
       "\n"
       "Groups:\n"
       "  lifecycle-policy      Manage lifecycle policies for Docker image repositories.\n"
       "\n"
       "Commands:\n"
       "  get                   Get information about a Docker image repository.\n"
       "  list                  List Docker image repositories.\n"
       "  list-access-bindings  List access bindings for the specified repository\n"
       "  set-access-bindings   Set access bindings for the specified repository and delete all existing access bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified repository\n"
       "  remove-access-binding Remove access binding for the specified repository\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"container", "repository", "lifecycle-policy"},
       "Manage lifecycle policies for Docker image repositories.\n"
       "\n"
       "Usage:\n"
       "  oru container repository lifecycle-policy <command>\n"
       "\n"
       "Aliases:\n"
       "  lifecycle-policies, lp\n"
       "\n"
       "Commands:\n"
       "  get                          Get information about a lifecycle policy.\n"
       "  list                         List lifecycle policies.\n"
       "  create                       Create a lifecycle policy.\n"
       "  update                       Modify configuration or attributes of a lifecycle policy.\n"
       "  delete                       Delete a lifecycle policy.\n"
       "  dry-run                      Dry run a lifecycle policy.\n"
       "  list-dry-run-results         Dry run results for a lifecycle policy.\n"
       "  get-dry-run-result           Get information about a dry run result for a lifecycle policy\n"
       "  list-dry-run-affected-images List images affected by dry run for a lifecycle policy.\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"container", "image"},
       "Manage Docker images.\n"
       "\n"
       "Usage:\n"
       "  oru container image <command>\n"
       "\n"
       "Aliases:\n"
       "  images, img\n"
       "\n"
       "Commands:\n"
       "  get                  Get information about a Docker image.\n"
       "  list                 List Docker images.\n"
       "  delete               Delete a Docker image.\n"
       "  scan                 [PREVIEW] Start scan of Docker image for vulnerabilities.\n"
       "  get-scan-result      [PREVIEW] Get scan result.\n"
       "  get-last-scan-result [PREVIEW] Get recent scan result of Docker image.\n"
       "  list-scan-results    [PREVIEW] List scan results of Docker image.\n"
       "  list-vulnerabilities [PREVIEW] List vulnerabilities found during scan.\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"container", "registry", "configure-docker"},
       "Configure docker to use Zarvok Rudud credential helper.\n"
       "\n"
       "Usage:\n"
       "  oru container registry configure-docker\n"
       "\n"
       "Flags:\n"
       "      --hostname value[,value]     Non-default registry hostname that should use Docker credential helper\n"
       "      --disable                    Disable credential helper\n"
       "      --docker-config-dir string   Directory that contains docker's config.json\n"
       "      --skip-version-check         Skip check that installed docker supports credential helpers\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
  });
}

}  // namespace
}  // namespace oru::testing
