// The hosts subgroup: list, add, update, delete and update-config.
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

framework::Command HostsCMD() { return engine::HostsGroup(PostgreSQLEngine(), {.update_config = true}); }

}  // namespace cli::public_::mdb::postgresql
