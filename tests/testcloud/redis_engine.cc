/*
 * Describes Redis and Greenplum to the test cloud as two constant engine rows, with no install
 * function of their own. Redis builds its shards and hosts from the shared part rows, while
 * Greenplum spells out its part kinds because their methods and key fields differ from those.
 * Greenplum also adds effect and maker rows for the way its clusters come into being. The tables
 * are constexpr at namespace scope, so what the rows refer to lasts as long as the program.
 */
#include "tests/testcloud/redis_engine.h"

#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace {

#define RD "zarvok.cloud.mdb.redis.v1."
#define GP "zarvok.cloud.mdb.greenplum.v1."

constexpr std::string_view kRedisVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move",
    "RescheduleMaintenance", "EnableSharding", "ListBackups", "StreamLogs", "ListLogs"};
constexpr std::string_view kGreenplumVerbs[] = {"Start", "Stop", "ListBackups", "StreamLogs", "ListLogs"};

// Greenplum clusters, which have no config_spec to make settings from, run once made.
constexpr Effect kGreenplumEffects[] = {
    {GP "ClusterService.Create", Change::kSet, "status", "RUNNING"},
    {GP "ClusterService.Restore", Change::kSet, "status", "RUNNING"},
};

// The resource store makes a new resource only for a method named Create or one registered as a
// maker, so Restore has to be named.
constexpr std::string_view kGreenplumMakers[] = {GP "ClusterService.Restore"};

// Shards also of the names a create request's hosts give.
constexpr PartKind RedisShards() {
  PartKind kind = Shards(RD "ClusterService", RD "Shard");
  // Shards leaves the owner slots empty, so this takes the first. It reads the same host_specs
  // from which the hosts themselves are made.
  kind.with_owner[0] = {"Create", "host_specs", {}, true};
  return kind;
}

// Hosts uses owner slots 0 and 1 for Create and Restore, and ShardHosts puts AddShard in slot 2,
// so hosts can come from all three requests.
constexpr PartKind kRedisParts[] = {
    RedisShards(),
    ShardHosts(Hosts(RD "ClusterService", RD "Host", {"role", "MASTER"}, {"role", "REPLICA"})),
};

// Hosts of both kinds share one type and are told apart by their type field, MASTER or SEGMENT.
// Their row has list methods only, so no request handled by it adds or deletes a host.
constexpr PartKind kGreenplumParts[] = {
    {.service = GP "PXFDatasourceService",
     .type = GP "PXFDatasource",
     .owner_service = GP "ClusterService",
     .name_field = "datasource_name",
     .methods = {{{"List", PartVerb::kList},
                  {"Create", PartVerb::kCreate, "datasource"},
                  {"Update", PartVerb::kUpdate, "datasource"},
                  {"Delete", PartVerb::kDelete}}}},
    {.service = GP "HBARuleService",
     .type = GP "HBARule",
     .owner_service = GP "ClusterService",
     .name_field = "priority",
     .methods = {{{"List", PartVerb::kList},
                  {"ListAtRevision", PartVerb::kList},
                  {"Create", PartVerb::kCreate, "hba_rule"},
                  {"Update", PartVerb::kUpdate, "hba_rule"},
                  {"Delete", PartVerb::kDelete},
                  {"BatchUpdate", PartVerb::kReplace, "hba_rules"}}},
     .part_name = "priority"},
    {.service = GP "ClusterService",
     .type = GP "Host",
     .owner_service = GP "ClusterService",
     .name_field = "host_name",
     .methods = {{{"ListMasterHosts", PartVerb::kList, "type", {}, "MASTER"},
                  {"ListSegmentHosts", PartVerb::kList, "type", {}, "SEGMENT"}}}},
};

}  // namespace

const EngineRow& RedisEngine() {
  static constexpr EngineRow kRow = {
      .name = "redis",
      .cluster_service = RD "ClusterService",
      .verbs = kRedisVerbs,
      .parts = kRedisParts,
      .backups = {.cluster_service = RD "ClusterService", .backup_service = RD "BackupService"},
  };
  return kRow;
}

const EngineRow& GreenplumEngine() {
  // Designated initializers must follow the order in which EngineRow declares its members, and a
  // member left out keeps its default.
  static constexpr EngineRow kRow = {
      .name = "greenplum",
      .cluster_service = GP "ClusterService",
      .verbs = kGreenplumVerbs,
      .parts = kGreenplumParts,
      .effects = kGreenplumEffects,
      .makers = kGreenplumMakers,
      .backups = {.cluster_service = GP "ClusterService",
                  .backup_service = GP "BackupService",
                  .values = {{{"type", "MANUAL"}, {"method", "BASE"}}}},
  };
  return kRow;
}

#undef GP
#undef RD

}  // namespace tests::testcloud
