// The PostgreSQL engine row: the cluster as the command line names it, where
// its settings live, how its logs print, how its hosts are described.
#include "cli/pkg/public/mdb/postgresql/engine.h"

#include "cli/pkg/public/mdb/internal/engine/groups.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::postgresql {

namespace {

// A macro because adjacent string literals are joined by the compiler: PG "Cluster" becomes
// "zarvok.cloud.mdb.postgresql.v1.Cluster". Keep the trailing dot, as the uses below don't add
// one.
#define PG "zarvok.cloud.mdb.postgresql.v1."

// Shared by the keys for new hosts and the flags for updating one, as is the priority text below.
constexpr char kReplicationSourceUsage[] =
    "Host name of the host to be used as the replication source (for cascading replication).";
constexpr char kPriorityUsage[] = "Priority of the host as a replica.";

// Spaces inside the examples are the reason for the outer quotes: without them a shell would split
// the filter into several arguments.
constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\", \"message.error_severity IN ('ERROR', "
    "'FATAL', 'PANIC') AND message.hostname = 'host-1.cluster-1.db.internal'\"";

// Configuration rows for creating a cluster, in order: version, resources, backup window,
// retention. Unlike UpdateConfig, it supplies defaults, version 15 and the s2.micro preset, since
// a new cluster has no earlier values to fall back on.
const std::vector<Field>& CreateConfig() {
  // The lambda runs once, on the first call. Its vector is never freed, so the returned reference
  // stays valid until the process ends; the other row functions here follow the same pattern.
  static const auto* const kRows = [] {
    std::vector<Field> rows = {{.flag = "postgresql-version",
                                .usage = "Version of PostgreSQL used in the cluster. Values: 16, 15, 14, 13, 12, 11, "
                                         "10, 14-1c, 13-1c, 12-1c, 11-1c, 10-1c",
                                .path = "config_spec.version",
                                .def = "15"}};
    // Rows are moved out of the result, which is right only as long as ResourceRows returns a
    // vector of its own and not a shared one.
    for (Field& f : engine::ResourceRows("s2.micro")) rows.push_back(std::move(f));
    rows.push_back(engine::BackupWindowRow());
    rows.push_back(engine::RetentionRow());
    return new std::vector<Field>(std::move(rows));
  }();
  return *kRows;
}

// Counterpart of CreateConfig for an existing cluster, with pooler and autofailover rows added.
// The version row has no default and ResourceRows is called without a preset, so leaving a flag
// out doesn't bring in a value the user never chose.
const std::vector<Field>& UpdateConfig() {
  static const auto* const kRows = [] {
    std::vector<Field> rows = {
        {.flag = "connection-pooling-mode",
         .type = ValueType::kEnumText,
         .usage = "Connection pooler pooling mode",
         .path = "config_spec.pooler_config.pooling_mode"},
        {.flag = "connection-pool-discard",
         .type = ValueType::kBoolValue,
         .usage = "Indicates whether client parameters should be discarded before using a server from the pool",
         .path = "config_spec.pooler_config.pool_discard"},
        {.flag = "postgresql-version",
         .usage = "Version of PostgreSQL used in the cluster",
         .path = "config_spec.version"},
    };
    for (Field& f : engine::ResourceRows()) rows.push_back(std::move(f));
    // Placed after the resource rows and before the backup rows; the order of the pushes is the
    // order of the list.
    rows.push_back({.flag = "autofailover",
                    .type = ValueType::kBoolValue,
                    .usage = "Enables/disables autofailover in cluster",
                    .path = "config_spec.autofailover"});
    rows.push_back(engine::BackupWindowRow());
    rows.push_back(engine::RetentionRow());
    return new std::vector<Field>(std::move(rows));
  }();
  return *kRows;
}

const std::vector<Field>& Access() {
  // The names choose which access rows the PostgreSQL group has; supporting another service starts
  // with adding its name here.
  static const auto* const kRows =
      new std::vector<Field>(engine::AccessRows({"viewloom", "websql", "serverless", "zedoradeduve", "zarvokquery"}));
  return *kRows;
}

// Keys for describing a user while creating a cluster: four rows of its own, followed by the
// shared user settings. The permission key is singular but fills the permissions field, hence its
// path, and the password row is marked secret.
const std::vector<Field>& UserSpecRows() {
  static const auto* const kRows = [] {
    std::vector<Field> rows = {
        {.flag = "name", .usage = "Name of the PostgresSQL user."},
        {.flag = "password", .usage = "Password of the PostgresSQL user.", .secret = true},
        {.flag = "permission",
         .type = ValueType::kItemList,
         .usage = "Permission for PostgresSQL user.",
         .path = "permissions"},
        {.flag = "conn-limit",
         .type = ValueType::kInt64Value,
         .usage = "Number of connections available to the user.",
         .any_base = true},
    };
    // Settings are declared once without a parent, and the "settings." prefix is added here
    // because in a user spec they sit one level down. A row added to UserSettingsRows therefore
    // turns up here without further work.
    for (Field& row : specs::Fields(UserSettingsRows(), "settings.")) rows.push_back(std::move(row));
    return new std::vector<Field>(std::move(rows));
  }();
  return *kRows;
}

// Keys for describing a database while creating a cluster. The key here is lc-ctype, whereas the
// database create command calls its flag lc-type, so the two spellings can't be swapped.
// Extensions and the template database have no key here.
const std::vector<Field>& DatabaseSpecRows() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "name", .usage = "Name of the PostgresSQL database."},
      {.flag = "owner", .usage = "Name of the user to be assigned as the owner of the database."},
      {.flag = "lc-collate", .usage = "POSIX locale for string sorting order."},
      {.flag = "lc-ctype", .usage = "POSIX locale for character classification."},
  };
  return *kRows;
}

}  // namespace

// Defined outside the unnamed namespace because engine.h declares it for other files. Six rows are
// nullable-style kInt64Value numbers and three are enums with trimmed set. None has a path, so
// whoever uses the rows decides where the settings belong, as UserSpecRows does with its prefix.
const std::vector<Field>& UserSettingsRows() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "lock-timeout",
       .type = ValueType::kInt64Value,
       .usage = "Lock timeout in milliseconds.",
       .any_base = true},
      {.flag = "log-min-duration-statement",
       .type = ValueType::kInt64Value,
       .usage = "Log minimal duration statement in milliseconds.",
       .any_base = true},
      {.flag = "temp-file-limit",
       .type = ValueType::kInt64Value,
       .usage = "Temporary file limit in bytes.",
       .any_base = true},
      {.flag = "default-transaction-isolation",
       .type = ValueType::kEnum,
       .usage = "Default transaction isolation.",
       .trimmed = true},
      {.flag = "synchronous-commit", .type = ValueType::kEnum, .usage = "Synchronous commit.", .trimmed = true},
      {.flag = "log-statement", .type = ValueType::kEnum, .usage = "Log statement.", .trimmed = true},
      {.flag = "statement-timeout",
       .type = ValueType::kInt64Value,
       .usage = "Statement timeout in milliseconds.",
       .any_base = true},
      {.flag = "idle-in-transaction-session-timeout",
       .type = ValueType::kInt64Value,
       .usage = "Idle in transaction session timeout in milliseconds.",
       .any_base = true},
      {.flag = "wal-sender-timeout",
       .type = ValueType::kInt64Value,
       .usage = "WAL sender timeout in milliseconds.",
       .any_base = true},
  };
  return *kRows;
}

// Returns one lasting object, so the pointer the engine row takes from it can't dangle.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "PostgreSQL cluster name.", "PostgreSQL cluster id.", sdk::sdkresolvers::PostgreSQLClusterResolver,
          resolver::PostgreSQLClusterArgResolver));
  return *kDesc;
}

// The single source of what is particular to PostgreSQL; the command builders read it instead of
// having such details passed one by one. The first call also builds the description and the row
// lists it refers to.
const engine::Engine& PostgreSQLEngine() {
  // No function called in this initializer may itself call PostgreSQLEngine, since re-entering the
  // initialization of a static is undefined behaviour. HostTable and HostKeys are handed just the
  // PostgreSQL additions. The replication-source and priority rows are written out twice, for new
  // hosts and for updates, and should be kept in step. The rows of disk-size-autoscaling belong to
  // one object at config_spec.disk_size_autoscaling, so their flags carry no paths.
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "PostgreSQL",
      .cluster = {.description = &ClusterDescription(),
                  .service = PG "ClusterService",
                  .id_field = "cluster_id",
                  .resource = PG "Cluster"},
      .settings = {.oneof = "postgresql_config"},
      .unsupported_version = "Unsupported PostgreSQL version",
      .set_usage = "Set PostgreSQL cluster parameters. Can be used multiple times.",
      .host_set_usage = "Set PostgreSQL host parameters. Can be used multiple times.",
      .logs = {.default_service_type = "POSTGRESQL",
               .formats = {{"POSTGRESQL", FormatPostgreSQLLogLine}, {"POOLER", FormatPoolerLogLine}},
               .filter_usage = kFilterUsage},
      .hosts = {.type = PG "Host",
                .table = engine::HostTable({{"REPLICATION SOURCE", "replication_source"}}),
                .spec = engine::HostKeys(
                    {{.flag = "replication-source", .usage = kReplicationSourceUsage},
                     {.flag = "priority", .type = ValueType::kInt64Value, .usage = kPriorityUsage, .any_base = true}}),
                .add_usage = "Configurations for PostgreSQL hosts that should be added to the cluster.",
                .update_flags =
                    {{.flag = "replication-source", .usage = kReplicationSourceUsage},
                     {.flag = "priority", .type = ValueType::kInt64Value, .usage = kPriorityUsage, .any_base = true},
                     {.flag = "assign-public-ip",
                      .type = ValueType::kBool,
                      .usage = "Whether the host should get a public IP address."}}},
      .write = {.new_name_usage = "New name for the cluster",
                .restore_folder_usage = "Set the ID of the folder to use.",
                .host_usage = "Individual configurations for hosts that should be created for the PostgresSQL cluster.",
                .user_usage = "Descriptions of database users to be created in the PostgresSQL cluster.",
                .user_rows = UserSpecRows(),
                .database_usage = "Descriptions of databases to be created in the PostgresSQL cluster.",
                .database_rows = DatabaseSpecRows(),
                .access = Access(),
                .create_config = CreateConfig(),
                .always = {"config_spec.resources", "config_spec.access"},
                .update_config = UpdateConfig(),
                .maintenance_window_type = PG "MaintenanceWindow",
                .object_specs =
                    {engine::PerformanceDiagnostics(PG "PerformanceDiagnostics", "pg_stat_activity sampling interval",
                                                    "pg_stat_statements sampling interval"),
                     {.flag = "disk-size-autoscaling",
                      .usage = "Disk size autoscaling settings",
                      .type = PG "DiskSizeAutoscaling",
                      .path = "config_spec.disk_size_autoscaling",
                      .rows = {{.flag = "disk-size-limit", .type = ValueType::kInteger, .usage = "Set disk size limit"},
                               {.flag = "planned-usage-threshold",
                                .type = ValueType::kInteger,
                                .usage = "Planned usage threshold"},
                               {.flag = "emergency-usage-threshold",
                                .type = ValueType::kInteger,
                                .usage = "Emergency usage threshold"}}}}},
  };
  return *kEngine;
}

#undef PG

}  // namespace cli::public_::mdb::postgresql
