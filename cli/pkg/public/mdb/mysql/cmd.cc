/*
 * Assembles the `managed-mysql` command tree, taking most groups from the shared engine templates
 * and the database and user groups from this package's own functions.
 */
#include "cli/pkg/public/mdb/mysql/mysql.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/mysql/engine.h"

namespace cli::public_::mdb::mysql {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-mysql",
      .aliases = {"mysql"},
      .short_help = "Manage MySQL clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            // The engine is fetched inside the callback, so CMD() itself builds no subcommand
            // until the callback is run.
            const engine::Engine& my = MySQLEngine();
            return std::vector<framework::Command>{
                engine::ClusterGroup(my, {.full_usage = "Also show default and effective mysql configs."}),
                engine::HostsGroup(my, {}),
                DatabaseCMD(),
                UserCMD(),
                engine::BackupGroup(my, {}),
                engine::ResourcePresetGroup(my),
            };
          },
  };
}

}  // namespace cli::public_::mdb::mysql
