#include "tests/testcloud/clickhouse_engine.h"

#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace {

#define CH "zarvok.cloud.mdb.clickhouse.v1."
constexpr char kClusterService[] = CH "ClusterService";

constexpr std::string_view kVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move", "RescheduleMaintenance",
    "ListBackups", "StreamLogs", "ListLogs"};

// A part of its own service named in its create request's own field
// ("format_schema_name"): the request is its spec.
constexpr PartKind Named(std::string_view service, std::string_view type, std::string_view name_field) {
  return {.service = service,
          .type = type,
          .owner_service = kClusterService,
          .name_field = name_field,
          .methods = {{{"Get", PartVerb::kGet},
                       {"List", PartVerb::kList},
                       {"Create", PartVerb::kCreate},
                       {"Update", PartVerb::kUpdate},
                       {"Delete", PartVerb::kDelete}}},
          .renames = {{{name_field, "name"}}}};
}

// Shards also changed by their masks, their settings into settings sets;
// a new cluster has the shard its create request names ("shard1" unless it
// names one), with the cluster's settings.
constexpr PartKind ClickhouseShards() {
  PartKind kind = Shards(kClusterService, CH "Shard");
  kind.methods[4] = {"UpdateShard", PartVerb::kUpdate};
  kind.renames[1] = {"config_spec", "config"};
  kind.renames[2] = {"name", ""};
  kind.with_owner[0] = {"Create", ""};
  kind.generated_name = "shard{n}";
  return kind;
}

// Hosts of the shard the create request names, unless their specs name another.
constexpr PartKind ClickhouseHosts() {
  PartKind kind = ShardHosts(Hosts(kClusterService, CH "Host"));
  kind.with_owner[0] = {"Create", "host_specs", "shard_name"};
  return kind;
}

constexpr PartKind kParts[] = {
    ClickhouseShards(),
    {.service = kClusterService,
     .type = CH "ShardGroup",
     .owner_service = kClusterService,
     .name_field = "shard_group_name",
     .methods = {{{"GetShardGroup", PartVerb::kGet},
                  {"ListShardGroups", PartVerb::kList},
                  {"CreateShardGroup", PartVerb::kCreate},
                  {"UpdateShardGroup", PartVerb::kUpdate},
                  {"DeleteShardGroup", PartVerb::kDelete}}},
     .renames = {{{"shard_group_name", "name"}}}},
    Named(CH "FormatSchemaService", CH "FormatSchema", "format_schema_name"),
    Named(CH "MlModelService", CH "MlModel", "ml_model_name"),
    ClickhouseHosts(),
    Databases(CH "DatabaseService", CH "Database", kClusterService),
    Users(CH "UserService", CH "User", kClusterService, "database_name"),
};

}  // namespace

const EngineRow& ClickhouseEngine() {
  static constexpr EngineRow kRow = {
      .name = "clickhouse",
      .cluster_service = kClusterService,
      .verbs = kVerbs,
      .parts = kParts,
      .backups = {.cluster_service = kClusterService,
                  .backup_service = CH "BackupService",
                  .values = {{{"type", "MANUAL"}}}},
  };
  return kRow;
}

#undef CH

}  // namespace tests::testcloud
