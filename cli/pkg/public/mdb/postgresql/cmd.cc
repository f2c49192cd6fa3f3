#include "cli/pkg/public/mdb/postgresql/postgresql.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-postgresql",
      .aliases = {"postgresql", "postgres"},
      .short_help = "Manage PostgreSQL clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{ClusterCMD(),  HostsCMD(),
                                                   DatabaseCMD(), UserCMD(),
                                                   BackupCMD(),   engine::ResourcePresetGroup(PostgreSQLEngine())};
          },
  };
}

}  // namespace cli::public_::mdb::postgresql
