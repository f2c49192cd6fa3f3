/*
 * Describes the MySQL and SQL Server engines as two compile-time rows. Both start from the shared
 * part builders; SQL Server then adjusts the returned kinds for its extra database methods and its
 * narrower host methods.
 */
#include "tests/testcloud/mysql_engine.h"

#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace {

#define MY "zarvok.cloud.mdb.mysql.v1."
#define SS "zarvok.cloud.mdb.sqlserver.v1."

constexpr std::string_view kMySQLVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move",
    "RescheduleMaintenance", "ListBackups", "StreamLogs", "ListLogs"};
// Shorter than MySQL's list by RescheduleMaintenance and StreamLogs.
constexpr std::string_view kSQLServerVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move", "ListBackups",
    "ListLogs"};

constexpr PartKind kMySQLParts[] = {
    Databases(MY "DatabaseService", MY "Database", MY "ClusterService"),
    Users(MY "UserService", MY "User", MY "ClusterService", "permission"),
    Hosts(MY "ClusterService", MY "Host", {"role", "MASTER"}, {"role", "REPLICA"}),
};

// Databases also restored from a kept backup and imported (the request is
// the spec) and exported.
constexpr PartKind SQLServerDatabases() {
  PartKind kind = Databases(SS "DatabaseService", SS "Database", SS "ClusterService");
  // Slots 4 to 6 extend the methods that Databases sets and would overwrite any it put there, so
  // the indexes must follow that builder. Restore also names the service and the request field by
  // which its backup is found.
  kind.methods[4] = {"Restore", PartVerb::kCreate, "", SS "BackupService", "backup_id"};
  kind.methods[5] = {"ImportBackup", PartVerb::kCreate};
  kind.methods[6] = {"ExportBackup", PartVerb::kAnswer};
  // These requests call the new database database_name, where the stored message has name.
  kind.renames = {{{"database_name", "name"}}};
  return kind;
}

// Hosts that are only listed and changed.
constexpr PartKind SQLServerHosts() {
  PartKind kind = Hosts(SS "ClusterService", SS "Host", {"role", "MASTER"}, {"role", "REPLICA"});
  // Assigns the whole array rather than single slots, so the other methods that Hosts set are
  // dropped.
  kind.methods = {{{"ListHosts", PartVerb::kList}, {"UpdateHosts", PartVerb::kUpdate, "update_host_specs"}}};
  return kind;
}

constexpr PartKind kSQLServerParts[] = {
    SQLServerDatabases(),
    Users(SS "UserService", SS "User", SS "ClusterService", "permission"),
    SQLServerHosts(),
};

}  // namespace

const EngineRow& MySQLEngine() {
  static constexpr EngineRow kRow = {
      .name = "mysql",
      .cluster_service = MY "ClusterService",
      .verbs = kMySQLVerbs,
      .parts = kMySQLParts,
      .backups = {.cluster_service = MY "ClusterService",
                  .backup_service = MY "BackupService",
                  .values = {{{"type", "MANUAL"}}}},
  };
  return kRow;
}

const EngineRow& SQLServerEngine() {
  // The backup row gives no literal values; InstallBackups skips entries whose field is empty.
  static constexpr EngineRow kRow = {
      .name = "sqlserver",
      .cluster_service = SS "ClusterService",
      .verbs = kSQLServerVerbs,
      .parts = kSQLServerParts,
      .backups = {.cluster_service = SS "ClusterService", .backup_service = SS "BackupService"},
  };
  return kRow;
}

#undef SS
#undef MY

}  // namespace tests::testcloud
