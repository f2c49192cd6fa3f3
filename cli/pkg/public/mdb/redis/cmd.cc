// The group's tree: the cluster, hosts, backup, resource-preset and shards
// subgroups.
#include "cli/pkg/public/mdb/redis/redis.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/write_cmds.h"

namespace cli::public_::mdb::redis {

namespace {

// Assembles the `managed-redis` command tree from the shared engine templates and the Redis engine
// row. CMD() describes the group and leaves its subgroups to a callback, which builds them when it
// is run. The cluster subgroup hands the template its Redis-specific parts as options: two extra
// actions, the failover flag, the shortening hook and the hand-written create, restore and update
// runners. Hosts, backups and resource presets need far fewer options, and shards come from
// ShardsCMD().
Command ClusterCMD() {
  const engine::Engine& rd = RedisEngine();
  // Gives both extra actions the cluster resource as their response type. The lambda is used only
  // while the options below are being filled, so capturing by reference is enough.
  auto on_cluster = [&](const std::string& method) {
    return rc::Action(rd.cluster, {.method = method, .response = rd.cluster.resource});
  };
  // The two leaves in `own` are also named in `order`, so keep the two lists in step when one is
  // added or renamed. ClusterCreate supplies both create and restore, told apart by its argument.
  return engine::ClusterGroup(
      rd, {.order = {"get",
                     "list",
                     "create",
                     "restore",
                     "start-failover",
                     "reschedule-maintenance",
                     "update",
                     "update-config",
                     "add-labels",
                     "remove-labels",
                     "delete",
                     "rebalance",
                     "enable-sharding",
                     "backup",
                     "list-backups",
                     "list-logs",
                     "list-operations",
                     "move",
                     "start",
                     "stop"},
           .own = {engine::ClusterLeaf("rebalance", rc::kGlobalFlags, "Rebalance the specified Redis cluster",
                                       on_cluster("Rebalance")),
                   engine::ClusterLeaf("enable-sharding", rc::kGlobalFlags,
                                       "Enable sharding on specified Redis cluster", on_cluster("EnableSharding"))},
           .full_usage = "Also show default and effective redis configs.",
           .shorten = ShortenConfig,
           .failover = {.flag = "hostnames",
                        .type = rc::ValueType::kCommaList,
                        .usage = "A list of hostnames that should not be masters.",
                        .path = "host_names"},
           .failover_order = {"hostnames", "id", "name", "async"},
           .delayed_until_usage =
               "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. "
               "Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: "
               "'2026-01-15T10:30:00Z', '10:30:00', '2h' or '3h30m ago'.",
           .create = ClusterCreate(false),
           .restore = ClusterCreate(true),
           .update = ClusterUpdate(),
           .update_config = ClusterUpdateConfig()});
}

}  // namespace

// The subgroups sit behind make_sub_commands so that calling CMD() alone neither builds the engine
// row nor runs the templates.
framework::Command CMD() {
  return framework::Command{
      .use = "managed-redis",
      .aliases = {"redis"},
      .short_help = "Manage Redis clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            // Fetched inside the callback, which captures nothing and so can safely be run after
            // CMD() has returned. The reference stays valid because the row is never freed.
            const engine::Engine& rd = RedisEngine();
            return std::vector<framework::Command>{
                ClusterCMD(), engine::HostsGroup(rd, {.update = HostsUpdate()}), engine::BackupGroup(rd, {}),
                engine::ResourcePresetGroup(
                    rd, {.texts = {{"list", "List available Redis resource presets"}}, .cores = false}),
                ShardsCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::redis
