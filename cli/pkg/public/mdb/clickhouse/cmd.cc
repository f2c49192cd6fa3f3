/*
 * Assembles the top command of the group from two kinds of parts: subgroups with their own
 * builder, such as clusters and users, and the hosts, backup and resource preset groups, which the
 * engine templates make from the ClickHouse engine row. The subcommands sit behind a function, so
 * calling CMD alone builds none of them.
 */
#include "cli/pkg/public/mdb/clickhouse/clickhouse.h"

#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"

namespace cli::public_::mdb::clickhouse {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-clickhouse",
      .aliases = {"clickhouse"},
      .short_help = "Manage ClickHouse clusters, hosts, databases, backups, users and ml-models.",
      .make_sub_commands =
          [] {
            const engine::Engine& ch = ClickhouseEngine();
            // The hosts group adds its own restart leaf, named in both `order` and `own`, and the
            // backup group receives three further columns.
            return std::vector<framework::Command>{
                ClusterCMD(),
                engine::HostsGroup(ch, {.order = {"list", "add", "update", "delete", "restart"},
                                        .own = {engine::HostsLeaf("restart", "Restart specified hosts of the cluster.",
                                                                  engine::HostsAction(ch, "RestartHosts"))}}),
                ShardsCMD(),
                ShardGroupsCMD(),
                DatabaseCMD(),
                UserCMD(),
                engine::BackupGroup(ch, {.more = {{"SHARD NAMES", "source_shard_names", encoder::FieldCell::kList},
                                                  {"SIZE", "size", encoder::FieldCell::kSize},
                                                  {"TYPE", "type"}}}),
                engine::ResourcePresetGroup(ch),
                MlModelCMD(),
                FormatSchemaCMD(),
                VersionCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::clickhouse
