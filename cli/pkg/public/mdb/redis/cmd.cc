#include "cli/pkg/public/mdb/redis/redis.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"

namespace cli::public_::mdb::redis {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-redis",
      .aliases = {"redis"},
      .short_help = "Manage Redis clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{ClusterCMD(), HostsCMD(), engine::BackupGroup(RedisEngine(), {}),
                                                   engine::ResourcePresetGroup(RedisEngine()), ShardsCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::redis
