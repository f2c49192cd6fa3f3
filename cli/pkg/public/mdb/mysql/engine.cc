/*
 * Builds the one engine description that tells the shared managed-database templates how to treat
 * MySQL: its service and message names, flags, request paths, host table columns and log format.
 * MySQLEngine assembles it on first use from the cluster description, the create and update rows
 * and helpers of the engine namespace, and later calls return the same object. Beyond building
 * this data, the code here turns a log record into text, through a formatter that the description
 * refers to by function. No request is sent from here.
 */
#include "cli/pkg/public/mdb/mysql/engine.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::mysql {

namespace {

// A macro rather than a constant, because adjacent string literals are joined while compiling: MY
// "Cluster" becomes "zarvok.cloud.mdb.mysql.v1.Cluster". It therefore works only directly beside a
// literal, and it is undefined again at the end so that the short name does not leak.
#define MY "zarvok.cloud.mdb.mysql.v1."

constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExample: \"message.hostname='host-1.cluster-1.db.internal'\"";
// This text and the next are shared by the flags for adding a host and for updating one, so an
// edit changes the help of both.
constexpr char kBackupPriorityUsage[] = "Priority of the host as a backup source.";
constexpr char kPriorityUsage[] = "Host master promotion priority.";

// The description is built on the first call, which C++ makes safe between threads, and is never
// deleted. MySQLEngine stores its address, so the object has to live as long as the process.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "MySQL cluster name.", "MySQL cluster id.", sdk::sdkresolvers::MySQLClusterResolver,
          resolver::MySQLClusterArgResolver));
  return *kDesc;
}

// Rows for creating a cluster: the version falls back to 8.0 and the resource rows are requested
// with "s2.micro". The temporary vector from ResourceRows lives until its loop ends, so moving out
// of its elements is fine.
std::vector<Field> CreateConfig() {
  std::vector<Field> rows = {{.flag = "mysql-version",
                              .usage = "Version of MYSQL used in the cluster. Values: 8.0, 5.7",
                              .path = "config_spec.version",
                              .def = "8.0"}};
  for (Field& f : engine::ResourceRows("s2.micro")) rows.push_back(std::move(f));
  rows.push_back(engine::BackupWindowRow());
  rows.push_back(engine::RetentionRow());
  return rows;
}

// Rows for updating a cluster write to the same version path as the create rows but carry no
// default and pass no preset. Copying the 8.0 default here would attach a version to an update in
// which the user named none.
std::vector<Field> UpdateConfig() {
  std::vector<Field> rows = {
      {.flag = "mysql-version", .usage = "Version of MYSQL used in the cluster", .path = "config_spec.version"}};
  for (Field& f : engine::ResourceRows()) rows.push_back(std::move(f));
  rows.push_back(engine::BackupWindowRow());
  rows.push_back(engine::RetentionRow());
  return rows;
}

}  // namespace

// Falls back to a fixed sentence when the raw text is empty, so the output never holds a blank
// line for such a record. The two branches differ in type, which makes the result a std::string of
// its own rather than a reference into the record.
std::string FormatMySQLLogLine(const engine::LogRecord& record) {
  const std::string& raw = record["raw"];
  return raw.empty() ? "No raw data available" : raw;
}

// Built once and kept for the life of the process, so callers may hold the reference. The row
// functions run during that first call, not per command. Designated initializers must follow the
// order in which the fields are declared, so a new entry has to go in its declared place. The
// default log service type, MYSQL_ERROR, is also the key under which the formatter is registered;
// change both together.
const engine::Engine& MySQLEngine() {
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "MySQL",
      .cluster = {.description = &ClusterDescription(),
                  .service = MY "ClusterService",
                  .id_field = "cluster_id",
                  .resource = MY "Cluster"},
      .settings = {.oneof = "mysql_config"},
      .unsupported_version = "Unsupported MySQL version",
      .set_usage = "Set MySQL cluster parameters. Can be used multiple times.",
      .logs = {.default_service_type = "MYSQL_ERROR",
               .formats = {{"MYSQL_ERROR", FormatMySQLLogLine}},
               .filter_usage = kFilterUsage,
               .until_usage = engine::kUntilUsageAlone},
      .hosts = {.type = MY "Host",
                .table = engine::HostTable({{"REPLICATION SOURCE", "replication_source"},
                                            {"PRIORITY", "priority"},
                                            {"BACKUP PRIORITY", "backup_priority"}}),
                .spec = engine::HostKeys(
                    {{.flag = "replication-source",
                      .usage = "Name of the host to be used as the replication source for "
                               "cascaded replication."},
                     {.flag = "backup-priority", .type = ValueType::kInteger, .usage = kBackupPriorityUsage},
                     {.flag = "priority", .type = ValueType::kInteger, .usage = kPriorityUsage}}),
                .add_usage = "Configurations for MySQL hosts that should be added to the cluster.",
                .update_flags = {{.flag = "replication-source",
                                  .usage = "Host name of the host to be used as the replication source (for "
                                           "cascading replication)."},
                                 {.flag = "assign-public-ip",
                                  .type = ValueType::kBool,
                                  .usage = "Whether the host should get a public IP address."},
                                 {.flag = "backup-priority",
                                  .type = ValueType::kInteger,
                                  .usage = kBackupPriorityUsage},
                                 {.flag = "priority", .type = ValueType::kInteger, .usage = kPriorityUsage}}},
      .write = {.host_usage = "Individual configurations for hosts that should be created for the MySQL cluster.",
                .user_usage = "Descriptions of database users to be created in the MySQL cluster.",
                .user_rows = {{.flag = "name", .usage = "Name of the MySQL user."},
                              {.flag = "password", .usage = "Password of the MySQL user.", .secret = true}},
                .database_usage = "Descriptions of databases to be created in the MySQL cluster.",
                .database_rows = {{.flag = "name", .usage = "Name of the MySQL database."}},
                .access = engine::AccessRows({"viewloom", "websql", "zedoradeduve"}),
                .create_config = CreateConfig(),
                .always = {"config_spec.resources", "config_spec.access"},
                .update_config = UpdateConfig(),
                .maintenance_window_type = MY "MaintenanceWindow",
                .object_specs = {engine::PerformanceDiagnostics(MY "PerformanceDiagnostics",
                                                                "my_stat_activity sampling interval",
                                                                "my_stat_statements sampling interval")}},
  };
  return *kEngine;
}

#undef MY

}  // namespace cli::public_::mdb::mysql
