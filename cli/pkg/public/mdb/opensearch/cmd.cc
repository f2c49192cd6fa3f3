// The group's tree: the cluster commands, the node groups and the backups.
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/opensearch/cluster_write.h"
#include "cli/pkg/public/mdb/opensearch/opensearch.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::opensearch {

namespace {

rc::Kind ClusterKind() {
  return rc::Kind{.description = &ClusterDescription(),
                  .service = OS_PACKAGE "ClusterService",
                  .id_field = "cluster_id",
                  .resource = OS_PACKAGE "Cluster"};
}

// A backup is named by its id only.
const resolver::Description& BackupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = {.ArgName = "backup", .Short = {.ID = "id"}},
      .IDDescription = "ID of the OpenSearch cluster backup.",
  };
  return *kDesc;
}

// A cluster's OpenSearch settings without their default and effective views.
fendral::errors::Error ShortenConfig(gp::Message& message) {
  auto& cluster = dynamic_cast<os::Cluster&>(message);
  if (!cluster.has_config() || !cluster.config().has_opensearch()) return nullptr;
  os::OpenSearch* search = cluster.mutable_config()->mutable_opensearch();
  if (!search->has_opensearch_config_set_2()) {
    return framework::clierrors::Newf("cannot shorten unknown OpenSearch cluster config variant: {}",
                                      search->GetDescriptor()->full_name());
  }
  search->mutable_opensearch_config_set_2()->clear_default_config();
  search->mutable_opensearch_config_set_2()->clear_effective_config();
  return nullptr;
}

fendral::errors::Error Shorten(gp::Message& message) {
  // The reply may come as a dynamic message: shorten a typed copy.
  os::Cluster cluster;
  cluster.CopyFrom(message);
  ORU_RETURN_IF_ERROR(ShortenConfig(cluster));
  message.CopyFrom(cluster);
  return nullptr;
}

}  // namespace

framework::Command ClusterCMD() {
  engine::RegisterClusterTable(OS_PACKAGE "Cluster");
  engine::RegisterBackupTable(OS_PACKAGE "Backup");
  const rc::Kind cluster = ClusterKind();
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Managed OpenSearch clusters.",
      .sub_commands = {
          Command{.use = "create <CLUSTER-NAME> [Flags...] [Global Flags...]",
                  .short_help = "Create an OpenSearch cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<ClusterCreateCmd>(false)},
          Command{.use = "list [Flags...] [Global Flags...]",
                  .short_help = "List OpenSearch clusters in a folder",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::ClusterList(cluster)},
          Command{.use = "get " + the + " [" + the + "...] [Global Flags...]",
                  .short_help = "Get information about an OpenSearch cluster.",
                  .bind_runner = rc::Get(cluster, {.full_usage = "Show also default and effective OpenSearch configurations.",
                                                   .shorten_or_warn = Shorten})},
          Command{.use = "delete " + the + " [" + the + "...] [Global Flags...]",
                  .short_help = "Delete Opensearch clusters.",
                  .bind_runner = rc::Delete(cluster, {.announce_line = "'{}' is being deleted"})},
          Command{.use = "list-backups " + the + " [Global Flags...]",
                  .short_help = "List available backups for an OpenSearch cluster.",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListItems(cluster, {.method = "ListBackups", .items_field = "backups"})},
          Command{.use = "update " + the + " [Flags...] [Global Flags...]",
                  .short_help = "Update a managed OpenSearchCluster.",
                  .bind_runner = std::make_shared<ClusterUpdateCmd>()},
          Command{.use = "backup " + the + " [Global Flags...]",
                  .short_help = "Create a backup for a managed OpenSearch cluster.",
                  .args = pkg::cmdline::ExactArgs(1),
                  .bind_runner = rc::InOrder(rc::Action(cluster, {.method = "Backup"}), {"async", "id", "name"})},
          Command{.use = "restore",
                  .short_help = "Restore a managed OpenSearch cluster from a backup.",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ClusterCreateCmd>(true)},
      }};
}

framework::Command BackupCMD() {
  const rc::Kind backup{.description = &BackupDescription(),
                        .service = OS_PACKAGE "BackupService",
                        .id_field = "backup_id",
                        .resource = OS_PACKAGE "Backup",
                        .naming = rc::Naming::kIdOnly};
  return Command{
      .use = "backup",
      .aliases = {"backups"},
      .short_help = "Backups of a managed OpenSearch cluster.",
      .sub_commands = {
          Command{.use = "list [Global Flags...]",
                  .short_help = "List backups of managed OpenSearch clusters in a folder.",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(backup, {.items_field = "backups",
                                                   .scope = {rc::ScopeSource::kFolder, "folder_id"}})},
          Command{.use = "get <BACKUP-ID> [<BACKUP-ID>...] [Global Flags...]",
                  .short_help = "Get information about a managed OpenSearch cluster backup.",
                  .bind_runner = rc::Get(backup)},
      }};
}

framework::Command CMD() {
  return Command{
      .use = "managed-opensearch",
      .aliases = {"opensearch"},
      .short_help = "Managed OpenSearch clusters, hosts, indexes and backups.",
      .make_sub_commands = [] { return std::vector<Command>{ClusterCMD(), NodeGroupCMD(), BackupCMD()}; },
  };
}

}  // namespace cli::public_::mdb::opensearch
