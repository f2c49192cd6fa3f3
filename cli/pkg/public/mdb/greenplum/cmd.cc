/*
 * Builds the managed-greenplum command, whose make_sub_commands callback assembles the five
 * subgroups only when it is run, in the order they are listed; four come from this group's own
 * builders and the backups from the shared engine template.
 */
#include "cli/pkg/public/mdb/greenplum/greenplum.h"

#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"

namespace cli::public_::mdb::greenplum {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-greenplum",
      .aliases = {"greenplum", "gp"},
      .short_help = "Manage Greenplum clusters and hosts.",
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{
                ClusterCMD(), PXFCMD(), HostsCMD(),
                engine::BackupGroup(GreenplumEngine(), {.order = {"get", "list", "delete"},
                                                        .texts = {{"", "Manage Greenplum cluster backups"}}}),
                ResourcePresetCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::greenplum
