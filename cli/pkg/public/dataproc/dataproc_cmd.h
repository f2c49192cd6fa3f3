// What the subgroups of the dataproc group share.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "fendral/errors/error.h"

namespace cli::public_::dataproc {

#define DP "zarvok.cloud.dataproc.v1."

// A cluster by --id / --name (or a positional name or id), and by
// --cluster-id / --cluster-name in the subcluster and job commands.
const resolver::Description& ClusterDescription();
const resourcecmd::Kind& ClusterKind();

framework::Command ClusterCMD();
framework::Command SubclusterCMD();
framework::Command JobCMD();
framework::Command ResourcePresetCMD();

std::shared_ptr<framework::BindRunner> ClusterCreate();

// "--property" values as "key=value": the part before the first "=" is the
// key, the rest the value; a later key overwrites an earlier one. A value
// without "=" is a user error.
fendral::errors::Result<std::map<std::string, std::string>> ParseProperties(const std::vector<std::string>& values);
// Binds --property into `values`, whose keys and values are text; the
// command reads them with ParseProperties before it looks anything up.
void BindProperties(pkg::cmdline::FlagSet& fs, std::vector<std::string>* values, std::string_view usage);

// The description of a kind that lives in a cluster (subclusters, jobs):
// names are looked up among the objects of the cluster whose id `cluster_id`
// holds when the resolver is made, so it must not outlive that string.
std::unique_ptr<resolver::Description> InClusterDescription(const std::string& kind, std::string name_usage,
                                                  std::string id_usage, const std::string* cluster_id);

// --cluster-id / --cluster-name, then objects of the cluster by --id /
// --name or as positional names or ids looked up in that cluster.
class InClusterArgs {
 public:
  InClusterArgs(std::string kind, std::string name_usage, std::string id_usage)
      : kind_(std::move(kind)), name_usage_(std::move(name_usage)), id_usage_(std::move(id_usage)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The cluster alone first (optional: left out, its id is empty), then the
  // objects together.
  fendral::errors::Error Resolve(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                 const std::vector<std::string>& args);
  const std::string& ClusterID() const { return cluster_id_; }
  std::vector<std::string> IDs() const { return objects_.IDs(); }

 private:
  std::string kind_, name_usage_, id_usage_;
  std::shared_ptr<resolver::Flag> cluster_;
  std::string cluster_id_;
  // Looks up in the cluster of cluster_id_; the bound arguments point at it.
  std::unique_ptr<resolver::Description> in_cluster_;
  resolver::MultipleObjectsArg objects_;
};

// The objects of `objects`, then one call of `method` of the kind's service
// per object in argument order, with the cluster's id in kind.parent_field
// and the object's in kind.id_field; the first error ends it. One object
// gives its reply, several the list.
std::shared_ptr<framework::BindRunner> EachInCluster(resourcecmd::Kind kind, const std::string& method,
                                                     InClusterArgs objects);

constexpr char kLimitUsage[] = "The maximum number of items to list.";

}  // namespace cli::public_::dataproc
