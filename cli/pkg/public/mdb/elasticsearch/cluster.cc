// The cluster commands of the group.
#include "cli/pkg/public/mdb/elasticsearch/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::public_::mdb::elasticsearch {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using rc::Field;
using rc::FieldType;

constexpr char kSecurityGroupsUsage[] = "A list of security groups for the ElasticSearch cluster.";
constexpr char kServiceAccountUsage[] = "Service account for the Elasticsearch cluster.";
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";

Field Labels(std::string usage) { return {.flag = "labels", .type = FieldType::kStringMap, .usage = std::move(usage)}; }
Field SecurityGroups() {
  return {.flag = "security-group-ids", .type = FieldType::kStringList, .usage = kSecurityGroupsUsage};
}
Field ServiceAccount() { return {.flag = "service-account-id", .usage = kServiceAccountUsage}; }
Field DeletionProtection() {
  return {.flag = "deletion-protection", .type = FieldType::kBool, .usage = kDeletionProtectionUsage};
}
constexpr char kCreateLabelsUsage[] = "A list of ElasticSearch cluster labels as key-value pairs.";

std::shared_ptr<framework::BindRunner> Create(const engine::Engine& es) {
  return engine::ClusterCreate(
      es, {.method = "Create",
           .name_arg = true,
           .name_usage = "Name of the ElasticSearch cluster.",
           .before = {{.flag = "description", .usage = "Description of the cluster."}},
           .after = {Labels(kCreateLabelsUsage), SecurityGroups(), ServiceAccount(), DeletionProtection()},
           .folder = true,
           .extras = {HiddenServiceAccount(), AdminPassword(true)}});
}

// Restore's own --folder-id names the restored cluster's folder; left out,
// the folder is the profile's, never an empty one.
class RestoreFolder : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config& config,
                               google::protobuf::Message& request) override {
    const auto* f = request.GetDescriptor()->FindFieldByName("folder_id");
    if (request.GetReflection()->GetString(request, f).empty()) {
      rc::pieces::SetString(request, "folder_id", config.FolderID);
    }
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"folder_id"}; }
};

std::shared_ptr<framework::BindRunner> Restore(const engine::Engine& es) {
  return engine::ClusterCreate(
      es, {.method = "Restore",
           .before = {{.flag = "backup-id", .usage = "ID of the backup to use for restoring a cluster."},
                      {.flag = "name", .usage = "Name of the ElasticSearch cluster."},
                      {.flag = "description", .usage = "Description of the cluster."}},
           .after = {Labels(kCreateLabelsUsage),
                     {.flag = "folder-id", .usage = "ID of folder where restored cluster will be created."},
                     SecurityGroups(),
                     ServiceAccount(),
                     DeletionProtection()},
           .extras = {std::make_shared<RestoreFolder>(), AdminPassword(true)}});
}

std::shared_ptr<framework::BindRunner> Update(const engine::Engine& es) {
  return engine::ClusterUpdate(
      es,
      {{.flag = "new-name", .usage = "New name for the ElasticSearch cluster", .path = "name"},
       {.flag = "description", .usage = "New description for the ElasticSearch cluster."},
       Labels("New set of labels for the ElasticSearch cluster as key-value pairs. Existing set of labels will be "
              "completely overwritten."),
       SecurityGroups(),
       ServiceAccount(),
       DeletionProtection()},
      {HiddenServiceAccount(), AdminPassword(false)});
}

}  // namespace

framework::Command ClusterCMD() {
  const engine::Engine& es = ElasticsearchEngine();
  const rc::Kind& cluster = es.cluster;
  engine::RegisterClusterTable(cluster.resource);
  engine::RegisterBackupTable(ES_PACKAGE "Backup");
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  const std::string flags = " [Flags...] [Global Flags...]";
  const std::string global = " [Global Flags...]";
  auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage ElasticSearch clusters.",
      .sub_commands =
          {
              Command{
                  .use = "get " + the + " [" + the + "...]" + global,
                  .short_help = "Get information about an ElasticSearch cluster.",
                  .bind_runner = rc::Get(cluster, {.full_usage = "Also show the entirety of the default and the "
                                                                 "effective ElasticSearch configurations.",
                                                   .shorten_or_warn = ShortenConfig}),
              },
              Command{
                  .use = "list" + flags,
                  .short_help = "List ElasticSearch clusters in a folder.",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::ClusterList(cluster),
              },
              Command{
                  .use = "create <CLUSTER-NAME>" + flags,
                  .short_help = "Create a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = Create(es),
              },
              Command{
                  .use = "restore" + flags,
                  .short_help = "Restore a Elasticsearch cluster from a backup.",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = Restore(es),
              },
              Command{
                  .use = "delete " + the + " [" + the + "...]" + global,
                  .short_help = "Delete a ElasticSearch cluster.",
                  .bind_runner = rc::Delete(cluster),
              },
              Command{
                  .use = one("backup", global),
                  .short_help = "Create a backup for a Elasticsearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(cluster, {.method = "Backup"}),
              },
              Command{
                  .use = one("list-backups", global),
                  .short_help = "List available backups for a Elasticsearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::ListItems(cluster, {.method = "ListBackups", .items_field = "backups"}),
              },
              Command{
                  .use = one("list-logs", flags),
                  .short_help = "Retrieve logs for a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = engine::ListLogs(es),
              },
              Command{
                  .use = one("list-operations", flags),
                  .short_help = "List operations for a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::ListOperations(cluster, "", rc::Paging::kOnePage),
              },
              Command{
                  .use = one("start", flags),
                  .short_help = "Start the specified ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(cluster, {.method = "Start", .response = cluster.resource}),
              },
              Command{
                  .use = one("stop", flags),
                  .short_help = "Stop the specified ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(cluster, {.method = "Stop", .response = cluster.resource}),
              },
              Command{
                  .use = one("update", flags),
                  .short_help = "Modify configuration or attributes of a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = Update(es),
              },
              Command{
                  .use = one("update-config", flags),
                  .short_help = "Update the configuration of a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = engine::UpdateConfig(es),
              },
              Command{
                  .use = one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags),
                  .short_help = "Assign labels to a ElasticSearch cluster.",
                  .args = at_most_one(),
                  .bind_runner = rc::Labels(cluster, true),
              },
              Command{
                  .use = one("remove-labels", " --labels KEY,[KEY...]" + flags),
                  .short_help = "Remove labels from specified ElasticSearch cluster",
                  .args = at_most_one(),
                  .bind_runner = rc::Labels(cluster, false),
              },
              Command{
                  .use = one("reschedule-maintenance", flags),
                  .short_help = "Reschedule currently planned maintenance operation.",
                  .args = at_most_one(),
                  .bind_runner = engine::RescheduleMaintenance(
                      es,
                      "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. "
                      "Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: "
                      "'2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.",
                      /*future=*/false),
              },
          },
  };
}

}  // namespace cli::public_::mdb::elasticsearch
