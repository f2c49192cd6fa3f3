// The cluster subgroup.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/resourcecmd/flag_order.h"

namespace cli::public_::mdb::redis {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using framework::Command;
using rc::FieldType;

// The settings sets shown with only the user's settings unless --full: the
// unversioned one and those of 6.2 and 7.0; the older sets stay whole.
void Shorten(gp::Message& cluster) {
  const gp::FieldDescriptor* config = cluster.GetDescriptor()->FindFieldByName("config");
  if (!cluster.GetReflection()->HasField(cluster, config)) return;
  gp::Message* c = cluster.GetReflection()->MutableMessage(&cluster, config);
  for (const char* member : {"redis", "redis_config_6_2", "redis_config_7_0"}) {
    const gp::FieldDescriptor* f = c->GetDescriptor()->FindFieldByName(member);
    if (!c->GetReflection()->HasField(*c, f)) continue;
    gp::Message* set = c->GetReflection()->MutableMessage(c, f);
    for (const char* field : {"effective_config", "default_config"}) {
      set->GetReflection()->ClearField(set, set->GetDescriptor()->FindFieldByName(field));
    }
  }
}

}  // namespace

framework::Command ClusterCMD() {
  const engine::Engine& rd = RedisEngine();
  const rc::Kind& cluster = rd.cluster;
  engine::RegisterClusterTable(rd);
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  const std::string flags = " [Flags...] [Global Flags...]";
  const std::string global = " [Global Flags...]";
  auto at_most_one = [](std::string use, std::string short_help, std::shared_ptr<framework::BindRunner> runner) {
    return Command{.use = std::move(use),
                   .short_help = std::move(short_help),
                   .args = pkg::cmdline::MaximumNArgs(1),
                   .bind_runner = std::move(runner)};
  };
  auto on_cluster = [&](const std::string& method) {
    return rc::Action(cluster, {.method = method, .response = cluster.resource});
  };
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage Redis clusters",
      .sub_commands =
          {
              Command{
                  .use = "get " + the + " [" + the + "...]" + global,
                  .short_help = "Show information about the specified Redis cluster",
                  .bind_runner = rc::Get(cluster, {.full_usage = "Also show default and effective redis configs.",
                                                   .shorten = Shorten}),
              },
              Command{
                  .use = "list" + flags,
                  .short_help = "List Redis clusters",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::ClusterList(cluster),
              },
              at_most_one("create <CLUSTER-NAME>" + flags, "Create Redis cluster", ClusterCreate(false)),
              Command{
                  .use = "restore" + flags,
                  .short_help = "Restore Redis cluster",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = ClusterCreate(true),
              },
              at_most_one(one("start-failover", ""), "Start manual failover for the specified Redis cluster",
                          rc::Action(cluster, {.method = "StartFailover",
                                               .fields = {{.flag = "hostnames",
                                                           .type = FieldType::kStringList,
                                                           .usage = "A list of hostnames that should not be masters.",
                                                           .path = "host_names"}},
                                               .response = cluster.resource,
                                               .async_at = rc::AsyncAt::kAfterArg})),
              at_most_one(
                  one("reschedule-maintenance", flags), "Reschedule currently planned maintenance operation.",
                  engine::RescheduleMaintenance(
                      rd,
                      "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. "
                      "Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: "
                      "'2026-01-15T10:30:00Z', '10:30:00', '2h' or '3h30m ago'.")),
              at_most_one(one("update", flags), "Update the specified Redis cluster", ClusterUpdate()),
              at_most_one(one("update-config", flags), "Update the specified Redis cluster config",
                          ClusterUpdateConfig()),
              at_most_one(one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags),
                          "Add labels to Redis cluster", rc::Labels(cluster, true)),
              at_most_one(one("remove-labels", " --labels KEY,[KEY...]" + flags), "Remove labels from Redis cluster",
                          rc::Labels(cluster, false)),
              Command{
                  .use = "delete " + the + " [" + the + "...]" + global,
                  .short_help = "Delete the specified Redis cluster",
                  .bind_runner = rc::Delete(cluster),
              },
              at_most_one(one("rebalance", global), "Rebalance the specified Redis cluster", on_cluster("Rebalance")),
              at_most_one(one("enable-sharding", global), "Enable sharding on specified Redis cluster",
                          on_cluster("EnableSharding")),
              // The response is shown as it comes.
              at_most_one(one("backup", global), "Create a backup for the specified Redis cluster",
                          rc::Action(cluster, {.method = "Backup"})),
              at_most_one(one("list-backups", global), "List available backups for the specified Redis cluster",
                          rc::ListItems(cluster, {.method = "ListBackups",
                                                  .items_field = "backups",
                                                  .paging = rc::Paging::kOnePage})),
              at_most_one(one("list-logs", flags), "Retrieves logs for the specified Redis cluster",
                          engine::ListLogs(rd)),
              at_most_one(one("list-operations", flags), "List operations for the specified Redis cluster",
                          rc::ListOperations(cluster, "", rc::Paging::kOnePage)),
              at_most_one(one("move", flags), "Move the specified Redis cluster into the folder",
                          rc::InOrder(rc::Move(cluster), {"id", "name", "async"})),
              at_most_one(one("start", flags), "Start the specified Redis cluster", on_cluster("Start")),
              at_most_one(one("stop", flags), "Stop the specified Redis cluster", on_cluster("Stop")),
          },
  };
}

}  // namespace cli::public_::mdb::redis
