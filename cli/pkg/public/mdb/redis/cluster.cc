// The cluster subgroup.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::redis {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using framework::Command;
using rc::FieldType;

// The settings sets shown with only the user's settings unless --full: the
// unversioned one and those of 6.2 and 7.0; the older sets stay whole.
void Shorten(gp::Message& cluster) {
  // Reflection is used because the parameter is a plain Message. The type passed in must have a
  // message field called `config`: FindFieldByName returns null for an unknown name, and the
  // reflection calls below need a real field.
  const gp::FieldDescriptor* config = cluster.GetDescriptor()->FindFieldByName("config");
  // A cluster without config is left alone. MutableMessage would otherwise create an empty
  // `config`, and the output would show a block that the reply did not contain.
  if (!cluster.GetReflection()->HasField(cluster, config)) return;
  gp::Message* c = cluster.GetReflection()->MutableMessage(&cluster, config);
  // These names decide which sets are cut down; a set held under another name passes through
  // whole. A name added here must exist in the schema and have both fields cleared below.
  for (const char* member : {"redis", "redis_config_6_2", "redis_config_7_0"}) {
    const gp::FieldDescriptor* f = c->GetDescriptor()->FindFieldByName(member);
    // Presence is tested before MutableMessage, which would create an absent member. Inside a
    // oneof that would also clear the member that is set, losing the cluster's real settings.
    if (!c->GetReflection()->HasField(*c, f)) continue;
    gp::Message* set = c->GetReflection()->MutableMessage(c, f);
    // A `redis_config_7_0` holding user, effective and default settings keeps just the user's.
    // Clearing a field that is not set does nothing, so a set with neither field is unaffected.
    for (const char* field : {"effective_config", "default_config"}) {
      set->GetReflection()->ClearField(set, set->GetDescriptor()->FindFieldByName(field));
    }
  }
}

}  // namespace

// Returns the whole cluster subgroup as one value, its commands in the order written. Generic
// commands take their runners from resourcecmd, those common to managed databases from the engine,
// and create, restore and the two updates from the Redis runners. The usage strings are assembled
// from the pieces defined first, so that the cluster placeholder and the flag suffixes read the
// same throughout.
framework::Command ClusterCMD() {
  const engine::Engine& rd = RedisEngine();
  // A reference into the engine row, which is never freed, so the kind outlives this call.
  const rc::Kind& cluster = rd.cluster;
  // Done as a side effect of building the tree, so the cluster table is in place before a command
  // from this tree can print a cluster.
  engine::RegisterClusterTable(rd);
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  // With "update" and `flags` this gives "update <CLUSTER-NAME>|<CLUSTER-ID> [Flags...] [Global
  // Flags...]". It captures the local strings by reference, so it may be called while the tree is
  // being built but must not be stored in a command.
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  const std::string flags = " [Flags...] [Global Flags...]";
  const std::string global = " [Global Flags...]";
  // For actions that need nothing beyond the cluster itself, such as start, stop and rebalance;
  // the response type is the cluster resource. An action with fields of its own, like
  // start-failover, or with another response, like backup, is written out in full instead.
  auto on_cluster = [&](const std::string& method) {
    return rc::Action(cluster, {.method = method, .response = cluster.resource});
  };
  // ClusterCreate serves two commands: false gives create, which takes the new cluster's name as
  // an argument, and true gives restore, which takes no arguments. In the same way rc::Labels is
  // passed true to add labels and false to remove them.
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage Redis clusters",
      .sub_commands =
          {
              Command{
                  .use = "get " + the + " [" + the + "...]" + global,
                  .short_help = "Show information about the specified Redis cluster",
                  .bind_runner = rc::Get(
                      cluster, {.full_usage = "Also show default and effective redis configs.", .shorten = Shorten}),
              },
              Command{
                  .use = "list" + flags,
                  .short_help = "List Redis clusters",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::ClusterList(cluster),
              },
              rc::Leaf("create <CLUSTER-NAME>" + flags, "Create Redis cluster", 1, ClusterCreate(false)),
              Command{
                  .use = "restore" + flags,
                  .short_help = "Restore Redis cluster",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = ClusterCreate(true),
              },
              rc::Leaf(one("start-failover", ""), "Start manual failover for the specified Redis cluster", 1,
                       rc::InOrder(rc::Action(cluster,
                                              {.method = "StartFailover",
                                               .fields = {{.flag = "hostnames",
                                                           .type = FieldType::kStringList,
                                                           .usage = "A list of hostnames that should not be masters.",
                                                           .path = "host_names"}},
                                               .response = cluster.resource}),
                                   {"id", "name", "async"})),
              rc::Leaf(
                  one("reschedule-maintenance", flags), "Reschedule currently planned maintenance operation.", 1,
                  engine::RescheduleMaintenance(
                      rd,
                      "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. "
                      "Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: "
                      "'2026-01-15T10:30:00Z', '10:30:00', '2h' or '3h30m ago'.")),
              rc::Leaf(one("update", flags), "Update the specified Redis cluster", 1, ClusterUpdate()),
              rc::Leaf(one("update-config", flags), "Update the specified Redis cluster config", 1,
                       ClusterUpdateConfig()),
              rc::Leaf(one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags), "Add labels to Redis cluster",
                       1, rc::Labels(cluster, true)),
              rc::Leaf(one("remove-labels", " --labels KEY,[KEY...]" + flags), "Remove labels from Redis cluster", 1,
                       rc::Labels(cluster, false)),
              Command{
                  .use = "delete " + the + " [" + the + "...]" + global,
                  .short_help = "Delete the specified Redis cluster",
                  .bind_runner = rc::Delete(cluster),
              },
              rc::Leaf(one("rebalance", global), "Rebalance the specified Redis cluster", 1, on_cluster("Rebalance")),
              rc::Leaf(one("enable-sharding", global), "Enable sharding on specified Redis cluster", 1,
                       on_cluster("EnableSharding")),
              // The response is shown as it comes.
              rc::Leaf(one("backup", global), "Create a backup for the specified Redis cluster", 1,
                       rc::Action(cluster, {.method = "Backup"})),
              rc::Leaf(
                  one("list-backups", global), "List available backups for the specified Redis cluster", 1,
                  rc::ListItems(cluster,
                                {.method = "ListBackups", .items_field = "backups", .paging = rc::Paging::kOnePage})),
              rc::Leaf(one("list-logs", flags), "Retrieves logs for the specified Redis cluster", 1,
                       engine::ListLogs(rd)),
              rc::Leaf(one("list-operations", flags), "List operations for the specified Redis cluster", 1,
                       rc::ListOperations(cluster, "", rc::Paging::kOnePage)),
              rc::Leaf(one("move", flags), "Move the specified Redis cluster into the folder", 1,
                       rc::InOrder(rc::Move(cluster), {"id", "name", "async"})),
              rc::Leaf(one("start", flags), "Start the specified Redis cluster", 1, on_cluster("Start")),
              rc::Leaf(one("stop", flags), "Stop the specified Redis cluster", 1, on_cluster("Stop")),
          },
  };
}

}  // namespace cli::public_::mdb::redis
