// The Greenplum engine row: the cluster as the command line names it, where
// its settings live, how its logs print, what update writes.
#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::greenplum {

namespace {

// Joins with a following literal at compile time. In Subcluster it is added to a std::string with
// `+` instead, which works because `type` is a string object and not a literal.
#define GP "zarvok.cloud.mdb.greenplum.v1."

constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\", \"message.error_severity IN ('ERROR', "
    "'FATAL', 'PANIC') AND message.hostname = 'host-1.cluster-1.db.internal'\"";

// Shortens the rows of optional settings. The type is kInt64Value unless the caller names another,
// as the PXF rows for memory sizes (kBytesValue) and for the thread timeout switch (kOptionalBool)
// do.
Field Optional(const std::string& flag, const std::string& usage, const std::string& path,
               ValueType type = ValueType::kInt64Value) {
  return {.flag = flag, .type = type, .usage = usage, .path = path};
}

// The paths lead into two different parts of the request: backup and public address settings under
// `config`, pooler and PXF settings under `config_spec`. A new row has to pick the right one.
std::vector<Field> UpdateConfig() {
  // Ends with a dot, so that pxf + "xmx" gives config_spec.pxf_config.xmx.
  const std::string pxf = "config_spec.pxf_config.";
  return {
      {.flag = "backup-window-start",
       .type = ValueType::kTimeOfDay,
       .usage = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS",
       .path = "config.backup_window_start"},
      Optional("backup-retain-period-days", "Retention time in days of automated backups",
               "config.backup_retain_period_days"),
      {.flag = "assign-public-ip",
       .type = ValueType::kBool,
       .usage = "Whether the host should get a public IP address.",
       .path = "config.assign_public_ip"},
      {.flag = "connection-pooling-mode",
       .type = ValueType::kEnum,
       .usage = "Connection pooler pooling mode",
       .path = "config_spec.pool.mode"},
      Optional("connection-pooling-size", "Connection pooler size", "config_spec.pool.size"),
      Optional("connection-pooling-client-idle-timeout", "Connection pooler client idle timeout",
               "config_spec.pool.client_idle_timeout"),
      Optional("pxf-connection-timeout", "Timeout for pxf connections", pxf + "connection_timeout"),
      Optional("pxf-upload-timeout", "Timeout for uploading pxf connections", pxf + "upload_timeout"),
      Optional("pxf-max-threads", "The maximum number of PXF tomcat threads.", pxf + "max_threads"),
      Optional("pxf-pool-allow-core-thread-timeout",
               "Identifies whether or not core streaming threads are allowed to time out.",
               pxf + "pool_allow_core_thread_timeout", ValueType::kOptionalBool),
      // The flag reads "poll" where its field reads "pool".
      Optional("pxf-poll-core-size", "The number of core streaming threads.", pxf + "pool_core_size"),
      Optional("pxf-pool-queue-capacity", "The capacity of the core streaming thread pool queue.",
               pxf + "pool_queue_capacity"),
      Optional("pxf-pool-max-size", "The maximum allowed number of core streaming threads.", pxf + "pool_max_size"),
      Optional("pxf-xmx", "Max jvm memory", pxf + "xmx", ValueType::kBytesValue),
      Optional("pxf-xms", "Starting jvm memory", pxf + "xms", ValueType::kBytesValue),
  };
}

// Each path is written out because it does not follow from the flag: websql-access fills
// config.access.web_sql, and zedoradeduve-access fills config.access.data_transfer. The cluster
// update also reads these rows to place the flags in its own order.
std::vector<Field> Access() {
  return {
      {.flag = "viewloom-access", .type = ValueType::kBool, .usage = "Allow access for Viewloom.", .path = "config.access.view_loom"},
      {.flag = "websql-access", .type = ValueType::kBool, .usage = "Allow access for Rur ODI.", .path = "config.access.web_sql"},
      {.flag = "zedoradeduve-access",
       .type = ValueType::kBool,
       .usage = "Allow access for ZedoRadeduve.",
       .path = "config.access.data_transfer"},
  };
}

// The resources of a subcluster, as update's --master-config and
// --segment-config take them.
engine::ObjectSpecRows Subcluster(const std::string& which, const std::string& type) {
  // One word drives the flag, the help and the path: "master" gives --master-config and
  // master_config. The row paths start at `resources`, inside the message named by `type`, and do
  // not repeat that prefix.
  return {.flag = which + "-config",
          .usage = "Descriptions of " + which + " config resources for Greenplum cluster.",
          .type = GP + type,
          .path = which + "_config",
          .rows = {{.flag = "resource-id",
                    .usage = "ID of the preset for computational resources available on the host.",
                    .path = "resources.resource_preset_id"},
                   {.flag = "disk-size",
                    .type = ValueType::kGigabytes,
                    .usage = "Volume of the storage available on the host.",
                    .path = "resources.disk_size"}}};
}

}  // namespace

// "[ <time> <host>,<seven fields> ]: <severity padded to 8> <text>".

std::string FormatGreenplumLogLine(const engine::LogRecord& r) {
  // The host is cut at its first dot, so host-1.cluster-1.db.internal prints as host-1. A name
  // without a dot stays whole, because find then returns npos and substr takes everything.
  const std::string& host = r["hostname"];
  // The colon is joined to the severity before padding, so it sits right after the word: "ERROR:"
  // gets two spaces to reach 8, "WARNING:" fills the width exactly. The width is a minimum, so a
  // longer severity is not cut.
  return fmt::format("[ {} {},{},{},{},{},{},{},{} ]: {:<8} {}", encoder::PrintTimestampISO8601(r.timestamp),
                     host.substr(0, host.find('.')), r["gp_host_type"], r["gp_preferred_role"], r["gp_segment"],
                     r["user_name"], r["database_name"], r["process_id"], r["sql_state_code"],
                     r["event_severity"] + ":", r["event_message"]);
}

// Unlike the server's line, this one prints the time with PrintTimestamp, not the ISO 8601 form,
// and pads nothing. The session and segment ids share one pair of brackets, as [session:segment].
std::string FormatPxfLogLine(const engine::LogRecord& r) {
  return fmt::format("{} {} [{}:{}] {} --- [{}] {} : {}", encoder::PrintTimestamp(r.timestamp), r["level"],
                     r["session_id"], r["segment_id"], r["pid"], r["thread_name"], r["class_name"], r["message"]);
}

const resolver::Description& ClusterDescription() {
  // Built on the first call, once even with several threads, and never deleted. The reference
  // returned therefore stays valid for the whole run, which the engine row needs because it stores
  // this object's address.
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Greenplum cluster name.", "Greenplum cluster id.", sdk::sdkresolvers::GreenplumClusterResolver,
          resolver::GreenplumClusterArgResolver));
  return *kDesc;
}

// The one row that the cluster, hosts, backup and PXF commands read, so a change here reaches all
// of them. The log formats are keyed by service type, and the default type, GREENPLUM, has to be
// one of those keys to have a format. The pooler's lines are printed by the PostgreSQL group's
// formatter.
const engine::Engine& GreenplumEngine() {
  // Created once and never freed, like the description it points to, so callers may keep
  // references to it. The field rows are built by the helpers above during this first call.
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "Greenplum",
      .cluster = {.description = &ClusterDescription(),
                  .service = GP "ClusterService",
                  .id_field = "cluster_id",
                  .resource = GP "Cluster"},
      .settings = {.config = "cluster_config",
                   .oneof = "greenplum_config",
                   .members = {{"greenplum_config_set_6_17", "greenplum_config_6_17"},
                               {"greenplum_config_set_6_19", "greenplum_config_6_19"}}},
      .unsupported_version = "Unsupported Greenplum version",
      .set_usage = "Set Greenplum cluster parameters. Can be used multiple times.",
      .logs = {.default_service_type = "GREENPLUM",
               .formats = {{"GREENPLUM", FormatGreenplumLogLine},
                           {"GREENPLUM_POOLER", postgresql::FormatPoolerLogLine},
                           {"GREENPLUM_PXF", FormatPxfLogLine}},
               .filter_usage = kFilterUsage},
      .hosts = {.type = GP "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"HEALTH", "health"},
                          {"TYPE", "type"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"}}},
      .write = {.access = Access(),
                .update_config = UpdateConfig(),
                .update_always = {"config_spec.pool", "config_spec.pxf_config"},
                .maintenance_window_type = GP "MaintenanceWindow",
                .maintenance_window_full_stops = true,
                .object_specs = {Subcluster("master", "MasterSubclusterConfigSpec"),
                                 Subcluster("segment", "SegmentSubclusterConfigSpec")}},
  };
  // Every caller gets the same object, const, so no command can alter the row for another.
  return *kEngine;
}

#undef GP

}  // namespace cli::public_::mdb::greenplum
