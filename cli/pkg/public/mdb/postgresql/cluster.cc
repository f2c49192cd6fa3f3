// The cluster commands of the group.
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

framework::Command ClusterCMD() {
  const engine::Engine& pg = PostgreSQLEngine();
  return engine::ClusterGroup(pg, {.full_usage = "Also show default and effective postgresql configs."});
}

}  // namespace cli::public_::mdb::postgresql
