#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::k8s {

using cmdcommon::descriptions::FolderKindDescription;

const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      FolderKindDescription("cluster", "Name of the Kubernetes cluster.", "ID of the Kubernetes cluster.",
                            sdk::sdkresolvers::KubernetesClusterResolver, resolver::KubernetesClusterArgResolver));
  return *kDesc;
}

const resolver::Description& NodeGroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      FolderKindDescription("node-group", "Name of the node group.", "ID of the node group.",
                            sdk::sdkresolvers::KubernetesNodeGroupResolver,
                            resolver::KubernetesNodeGroupArgResolver));
  return *kDesc;
}

const rc::Kind& ClusterKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &ClusterDescription(),
      .service = kClusterService,
      .id_field = "cluster_id",
      .resource = kClusterMessage,
  };
  return *kKind;
}

const rc::Kind& NodeGroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &NodeGroupDescription(),
      .service = kNodeGroupService,
      .id_field = "node_group_id",
      .resource = kNodeGroupMessage,
  };
  return *kKind;
}

const std::string& defaultPlatform() {
  static const std::string* const kPlatform =
      new std::string(buildtype::Get(buildtype::kPublic).DefaultComputePlatform);
  return *kPlatform;
}

std::string ListVersionsCommandLine() {
  return fmt::format("{} managed-kubernetes list-versions", buildtype::Get(buildtype::kPublic).BinName);
}

}  // namespace cli::public_::k8s
