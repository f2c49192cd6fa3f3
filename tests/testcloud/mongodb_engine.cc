/*
 * Describes the MongoDB engine as compile-time data: verbs, part kinds and a backup row are
 * gathered into one EngineRow that MongodbEngine hands out by reference.
 */
#include "tests/testcloud/mongodb_engine.h"

#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace {

// Joined to the literal after it by the preprocessor's string concatenation, so it works only in
// front of string literals.
#define MG "zarvok.cloud.mdb.mongodb.v1."
constexpr char kClusterService[] = MG "ClusterService";

constexpr std::string_view kVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move", "RescheduleMaintenance",
    "EnableSharding", "ListBackups", "StreamLogs", "ListLogs"};

// Hosts of shards, and those that sharding adds.
constexpr PartKind MongodbHosts() {
  PartKind kind = ShardHosts(Hosts(kClusterService, MG "Host", {"role", "PRIMARY"}, {"role", "SECONDARY"}));
  // Slot 3 is assigned over whatever ShardHosts left there, so a change to the slots it fills must
  // be checked against this index.
  kind.with_owner[3] = {"EnableSharding", "host_specs"};
  return kind;
}

constexpr PartKind kParts[] = {
    Shards(kClusterService, MG "Shard"),
    MongodbHosts(),
    Databases(MG "DatabaseService", MG "Database", kClusterService),
    Users(MG "UserService", MG "User", kClusterService, "database_name"),
};

}  // namespace

const EngineRow& MongodbEngine() {
  // Static, so the returned reference stays valid after the call.
  static constexpr EngineRow kRow = {
      .name = "mongodb",
      .cluster_service = kClusterService,
      .verbs = kVerbs,
      .parts = kParts,
      .backups = {.cluster_service = kClusterService,
                  .backup_service = MG "BackupService",
                  .values = {{{"type", "MANUAL"}}}},
  };
  return kRow;
}

#undef MG

}  // namespace tests::testcloud
