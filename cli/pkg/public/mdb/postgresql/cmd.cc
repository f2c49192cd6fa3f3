/*
 * Assembles the managed-postgresql command, also reachable as postgresql or postgres, from its
 * cluster, host, database, user, backup and resource preset groups.
 */
#include "cli/pkg/public/mdb/postgresql/postgresql.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"

namespace cli::public_::mdb::postgresql {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-postgresql",
      .aliases = {"postgresql", "postgres"},
      .short_help = "Manage PostgreSQL clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            // Fetched inside the lambda, so calling CMD alone doesn't build the engine row; that
            // waits until the subcommands are asked for.
            const engine::Engine& pg = PostgreSQLEngine();
            return std::vector<framework::Command>{
                engine::ClusterGroup(pg, {.full_usage = "Also show default and effective postgresql configs."}),
                engine::HostsGroup(pg, {.order = {"list", "add", "update", "delete", "update-config"}}),
                DatabaseCMD(),
                UserCMD(),
                engine::BackupGroup(pg, {.order = {"get", "list", "delete"}}),
                engine::ResourcePresetGroup(pg),
            };
          },
  };
}

}  // namespace cli::public_::mdb::postgresql
