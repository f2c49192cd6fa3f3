// The `managed-kubernetes` group: clusters and node groups of the managed
// Kubernetes service, the kubeconfig entries that let kubectl reach a cluster,
// and the exec credential kubectl asks this tool for. The container group
// mounts the cluster and node-group trees a second time: each call of
// ClusterCommand and NodeGroupCommand makes a tree of its own.
//
//   framework::Command group = k8s::CMD();
//   framework::Command again = k8s::ClusterCommand();   // under another group
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::k8s {

framework::Command CMD();
// The `cluster` and `node-group` subtrees, made when first entered.
framework::Command ClusterCommand();
framework::Command NodeGroupCommand();

// Clusters and node groups on the command line: --id/--name beside a
// positional value, --cluster-id/--cluster-name (--node-group-id/-name) as a
// flag pair; names are looked up in the profile's folder. Built on first use.
const resolver::Description& ClusterDescription();
const resolver::Description& NodeGroupDescription();
// The two services as the row-built commands see them.
const resourcecmd::Kind& ClusterKind();
const resourcecmd::Kind& NodeGroupKind();

}  // namespace cli::public_::k8s
