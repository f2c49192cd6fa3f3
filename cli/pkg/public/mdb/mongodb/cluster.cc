// The cluster subgroup: the commands the shared shapes serve, and the
// cluster table.
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::mongodb {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using rc::FieldType;

constexpr char kDelayedUntilUsage[] =
    "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. Format: "
    "RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: '2006-01-02T15:04:05Z', "
    "'15:04:05', '2h' or '3h30m ago'.";

}  // namespace

framework::Command ClusterCMD() {
  const engine::Engine& mongo = MongoDBEngine();
  const rc::Kind& cluster = mongo.cluster;
  engine::RegisterClusterTable(mongo);
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  const std::string flags = " [Flags...] [Global Flags...]";
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  Command group{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage MongoDB clusters.",
      .sub_commands = {
          Command{
              .use = "get " + the + " [" + the + "...] [Global Flags...]",
              .short_help = "Get information about the specified MongoDB cluster.",
              .bind_runner = rc::Get(
                  cluster,
                  {.full_usage = "Also show the entirety of the default and the effective MongoDB "
                                 "configurations.",
                   .shorten = [&mongo](google::protobuf::Message& c) { (void)engine::ShortenConfig(mongo, c); }}),
          },
          Command{
              .use = "list" + flags,
              .short_help = "List MongoDB clusters in a folder.",
              .args = pkg::cmdline::NoArgs(),
              .bind_runner = engine::ClusterList(cluster),
          },
          rc::Leaf("create <CLUSTER-NAME>" + flags, "Create a MongoDB cluster.", 1, ClusterCreate()),
          Command{
              .use = "restore" + flags,
              .short_help = "Restore a MongoDB cluster from a backup.",
              .args = pkg::cmdline::NoArgs(),
              .bind_runner = ClusterRestore(),
          },
          rc::Leaf(one("reschedule-maintenance", flags), "Reschedule currently planned maintenance operation.", 1,
                   engine::RescheduleMaintenance(mongo, kDelayedUntilUsage)),
          rc::Leaf(one("update", flags), "Modify configuration or attributes of a MongoDB cluster.", 1,
                   ClusterUpdate()),
          rc::Leaf(one("update-config", flags), "Update the configuration of a MongoDB cluster.", 1,
                   ClusterUpdateConfig()),
          rc::Leaf(one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags),
                   "Assign labels to a MongoDB cluster.", 1, rc::Labels(cluster, true)),
          rc::Leaf(one("remove-labels", " --labels KEY,[KEY...]" + flags),
                   "Remove labels from specified MongoDB cluster", 1, rc::Labels(cluster, false)),
          Command{
              .use = "delete " + the + " [" + the + "...] [Global Flags...]",
              .short_help = "Delete the specified MongoDB cluster.",
              .bind_runner = rc::Delete(cluster),
          },
          rc::Leaf(one("backup", " [Global Flags...]"), "Create a backup for the specified MongoDB cluster.", 1,
                   rc::Action(cluster, {.method = "Backup"})),
          rc::Leaf(one("list-backups", " [Global Flags...]"),
                   "List available backups for the specified MongoDB cluster.", 1,
                   rc::ListItems(cluster,
                                 {.method = "ListBackups", .items_field = "backups", .paging = rc::Paging::kOnePage})),
          rc::Leaf(one("list-logs", flags), "Retrieve logs for the specified MongoDB cluster.", 1,
                   engine::ListLogs(mongo)),
          rc::Leaf(one("list-operations", flags), "List operations for the specified MongoDB cluster.", 1,
                   rc::ListOperations(cluster, "", rc::Paging::kOnePage)),
          rc::Leaf(one("move", flags), "Move the specified MongoDB cluster into the folder", 1,
                   rc::InOrder(rc::Move(cluster), {"id", "name", "async"})),
          rc::Leaf(one("start", flags), "Start the specified MongoDB cluster", 1,
                   rc::Action(cluster, {.method = "Start", .response = cluster.resource})),
          rc::Leaf(one("stop", flags), "Stop the specified MongoDB cluster", 1,
                   rc::Action(cluster, {.method = "Stop", .response = cluster.resource})),
      }};
  // Sharding comes last, after the seventeen others.
  group.sub_commands.push_back(Command{
      .use = "enable-sharding" + flags,
      .short_help = "Enable sharding for MongoDB cluster.",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = ClusterEnableSharding(),
  });
  return group;
}

}  // namespace cli::public_::mdb::mongodb
