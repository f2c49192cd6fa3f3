// The cluster commands of the group.
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

framework::Command ClusterCMD() {
  const engine::Engine& pg = PostgreSQLEngine();
  return framework::Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage PostgreSQL clusters",
      .sub_commands =
          {
              framework::Command{
                  .use = "update-config <CLUSTER-NAME>|<CLUSTER-ID> [Flags...] [Global Flags...]",
                  .short_help = "Update the specified PostgreSQL cluster config",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = engine::UpdateConfig(pg),
              },
              framework::Command{
                  .use = "list-logs <CLUSTER-NAME>|<CLUSTER-ID> [Flags...] [Global Flags...]",
                  .short_help = "Retrieves logs for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = engine::ListLogs(pg),
              },
          },
  };
}

}  // namespace cli::public_::mdb::postgresql
