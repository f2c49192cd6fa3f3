// The hosts subgroup: list, add, update, delete and update-config.
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

framework::Command HostsCMD() {
  const engine::Engine& pg = PostgreSQLEngine();
  return framework::Command{
      .use = "hosts",
      .aliases = {"host"},
      .short_help = "Manage PostgreSQL cluster hosts",
      .sub_commands =
          {
              framework::Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List hosts for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::HostsList(pg),
              },
              framework::Command{
                  .use = "add [Flags...] [Global Flags...]",
                  .short_help = "Create new hosts for the cluster in the specified availability zones",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = engine::HostsAdd(pg),
              },
              framework::Command{
                  .use = "update <HOST-NAME> [<HOST-NAME>...] [Flags...] [Global Flags...]",
                  .short_help = "Update the specified hosts",
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = engine::HostsUpdate(pg),
              },
              framework::Command{
                  .use = "delete <HOST-NAME> [<HOST-NAME>...] [Flags...] [Global Flags...]",
                  .short_help = "Delete the specified hosts",
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = engine::HostsDelete(pg),
              },
              framework::Command{
                  .use = "update-config <HOST-NAME> [<HOST-NAME>...] [Flags...] [Global Flags...]",
                  .short_help = "Updates PostgreSQL config for the specified hosts",
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = engine::HostsUpdateConfig(pg),
              },
          },
  };
}

}  // namespace cli::public_::mdb::postgresql
