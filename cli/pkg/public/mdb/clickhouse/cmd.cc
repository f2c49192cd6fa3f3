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
            return std::vector<framework::Command>{
                ClusterCMD(),  HostsCMD(),        ShardsCMD(), ShardGroupsCMD(),
                DatabaseCMD(), UserCMD(),         BackupCMD(), engine::ResourcePresetGroup(ClickhouseEngine()),
                MlModelCMD(),  FormatSchemaCMD(), VersionCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::clickhouse
