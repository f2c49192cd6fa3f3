// The ClickHouse engine row: the cluster as the command line names it, where
// its settings live, how its logs print, how its hosts are described and
// what create, restore and update write.
#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/clickhouse/settings_help.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/joined.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::clickhouse {

namespace {

// Builds the tables that describe ClickHouse to the shared cluster commands: flags with their
// request paths, host keys, help texts and the log printer. Small row functions feed the flag
// lists, and ClickhouseEngine gathers them into one Engine, built on the first call and shared
// afterwards. Each accessor that returns a reference hands out a heap object held by a
// function-local static and never deleted, so addresses stored inside the Engine stay valid until
// the process ends. CH supplies the proto package by joining literals: CH "Host" becomes
// "zarvok.cloud.mdb.clickhouse.v1.Host".
#define CH "zarvok.cloud.mdb.clickhouse.v1."

constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\", \"message.severity IN ('Error', "
    "'Fatal') AND message.hostname != 'host-2.cluster-1.db.internal'\"";
constexpr char kSinceUsage[] =
    "Start timestamp for the logs request. Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the current "
    "time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";
constexpr char kUntilUsage[] =
    "End timestamp for the logs request. Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the current "
    "time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";

// Switches that each write one bool under config_spec.access. The path, not the flag name, decides
// where a value lands: --zedoradeduve-access sets data_transfer, for instance. ClickhouseEngine
// also lists config_spec.access among its always paths, so the prefix must stay the same in both
// places.
const std::vector<Field>& Access() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "viewloom-access", .type = ValueType::kBool, .usage = "Allow access for Viewloom",
       .path = "config_spec.access.view_loom"},
      {.flag = "websql-access", .type = ValueType::kBool, .usage = "Allow access for Rur ODI",
       .path = "config_spec.access.web_sql"},
      {.flag = "tallivo-access", .type = ValueType::kBool, .usage = "Allow access for Zarvok Tallivo",
       .path = "config_spec.access.tallivo"},
      {.flag = "serverless-access", .type = ValueType::kBool, .usage = "Allow access for Serverless",
       .path = "config_spec.access.serverless"},
      {.flag = "zedoradeduve-access", .type = ValueType::kBool, .usage = "Allow access for ZedoRadeduve",
       .path = "config_spec.access.data_transfer"},
      {.flag = "zarvokquery-access", .type = ValueType::kBool, .usage = "Allow access for Zarvok Query",
       .path = "config_spec.access.zarvok_query"},
  };
  return *kRows;
}

// Keys that describe one user while a cluster is being created. The password row carries the
// secret mark, and a new key holding a credential needs the same mark.
const std::vector<resourcecmd::Field>& UserSpecRows() {
  static const auto* const kRows = new std::vector<resourcecmd::Field>{
      {.flag = "name", .usage = "Name of the ClickHouse user."},
      {.flag = "password", .usage = "Password of the ClickHouse user.", .secret = true},
  };
  return *kRows;
}

const std::vector<resourcecmd::Field>& DatabaseSpecRows() {
  static const auto* const kRows =
      new std::vector<resourcecmd::Field>{{.flag = "name", .usage = "Name of the ClickHouse database."}};
  return *kRows;
}

// The type key of create's, restore's and hosts add's --host, after every
// other key.
hostspec::TypeKey TypeKey() {
  // The error text is a format string whose {} is the slot for the rejected word. Create and add
  // tables use this key; the other two tables give a fixed type instead, so they need no such
  // error.
  return {.usage = "Type of the host to be created. Supported values: 'clickhouse', 'zookeeper'.",
          .error = "unknown host type: '{}'",
          .last = true,
          .refuse_unspecified = true};
}

// Goes into the before list of all four host tables. Returning a fresh Field lets each table be
// built on first use without depending on another static object.
resourcecmd::Field ZoneKey() {
  return {.flag = "zone-id", .usage = "ID of the availability zone where the new host should reside."};
}
// Three of the host tables use this key. The ZooKeeper table leaves it out, so a public address
// cannot be asked for there.
resourcecmd::Field PublicIpKey() {
  return {.flag = "assign-public-ip",
          .type = ValueType::kBool,
          .usage = "Assign a public IP address to the host being added."};
}

}  // namespace

// Produces the preset, size and type rows for one kind of host. The prefix is glued to the flag
// and the path to the field, so "clickhouse-" with "config_spec.clickhouse.resources" gives
// --clickhouse-disk-size writing config_spec.clickhouse.resources.disk_size. The prefix must bring
// its own trailing dash, while the dot before the field is added here.
std::vector<Field> ResourceRows(const std::string& flag_prefix, const std::string& path,
                                const ResourceUsages& usages, const ResourceDefaults& defaults) {
  return {{.flag = flag_prefix + "resource-preset",
           .usage = usages.preset,
           .path = path + ".resource_preset_id",
           .def = defaults.preset},
          {.flag = flag_prefix + "disk-size",
           .type = ValueType::kGigabytes,
           .usage = usages.size,
           .path = path + ".disk_size",
           .def = defaults.size},
          {.flag = flag_prefix + "disk-type", .usage = usages.type, .path = path + ".disk_type_id", .def = defaults.type}};
}

namespace {

// ClickhouseEngine spells this path and the next one out again in its always list, so a change
// here has to be repeated there.
constexpr char kClickhouseResources[] = "config_spec.clickhouse.resources";
constexpr char kZookeeperResources[] = "config_spec.zookeeper.resources";

// The version, the backup window and the SQL switches, after the resources.
std::vector<Field> Settings(bool keeper) {
  // Both SQL switches are optional bools, unlike the plain bools of Access. The rows' order is
  // kept, and --embedded-keeper, when offered, follows them.
  std::vector<Field> rows = {
      {.flag = "version", .usage = "Version of the ClickHouse server software.", .path = "config_spec.version"},
      {.flag = "backup-window-start", .type = ValueType::kTimeOfDay,
       .usage = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS",
       .path = "config_spec.backup_window_start"},
      {.flag = "enable-sql-database-management", .type = ValueType::kOptionalBool,
       .usage = "Whether database management through SQL commands is enabled.",
       .path = "config_spec.sql_database_management"},
      {.flag = "enable-sql-user-management", .type = ValueType::kOptionalBool,
       .usage = "Whether user management through SQL commands is enabled.",
       .path = "config_spec.sql_user_management"},
  };
  // ConfigFlags passes true and UpdateConfigFlags passes false, so the choice between embedded
  // Keeper and ZooKeeper is offered for a new or restored cluster but not in update.
  if (keeper) {
    rows.push_back({.flag = "embedded-keeper", .type = ValueType::kOptionalBool,
                    .usage = "Whether cluster should use embedded Keeper instead of Zookeeper.",
                    .path = "config_spec.embedded_keeper"});
  }
  return rows;
}

}  // namespace

// Shared wording for the ClickHouse resource flags: ConfigFlags uses it here and shards add uses
// it too, so an edit changes the help of several commands.
const ResourceUsages& ClickhouseResourceUsages() {
  static const auto* const kUsages = new ResourceUsages{
      .preset = "Resource preset for computational resources available to a ClickHouse host (CPU, RAM etc.).",
      .size = "Storage volume available to a ClickHouse host",
      .type = "Storage type for a ClickHouse host."};
  return *kUsages;
}

// Joins the ClickHouse rows, the ZooKeeper rows and the general settings, in that order. The
// create argument changes nothing but the disk size default, which applies to both kinds of host.
// That default is written in bytes, 10 * 1024 * 1024 * 1024 = 10737418240, although the flag's
// type is kGigabytes.
std::vector<Field> ConfigFlags(bool create) {
  // Create's disks default to 10 GiB; restore's are 0 unless given.
  const ResourceDefaults disks = {.size = create ? "10737418240" : ""};
  return resourcecmd::Joined({ResourceRows("clickhouse-", kClickhouseResources, ClickhouseResourceUsages(), disks),
                              ResourceRows("zookeeper-", kZookeeperResources,
                                           {.preset = "Resource preset for computational resources available to a "
                                                      "ZooKeeper host (CPU, RAM etc.).",
                                            .size = "Storage volume available to a ZooKeeper host",
                                            .type = "Storage type for the host."},
                                           disks),
                              Settings(true)});
}

// Uses the same paths as ConfigFlags with wording for changes. The empty defaults matter: a disk
// size default here would stand for a value the user never asked to change.
std::vector<Field> UpdateConfigFlags() {
  return resourcecmd::Joined(
      {ResourceRows("clickhouse-", kClickhouseResources,
                    {.preset = "New resource preset for computational resources available to a ClickHouse host "
                               "(CPU, RAM etc.).",
                     .size = "New volume of the storage available to a ClickHouse host.",
                     .type = "New storage type for a ClickHouse host."},
                    {}),
       ResourceRows("zookeeper-", kZookeeperResources,
                    {.preset = "New resource preset for computational resources available to a ZooKeeper host "
                               "(CPU, RAM etc.).",
                     .size = "New volume of the storage available to a ZooKeeper host.",
                     .type = "New storage type for a ZooKeeper host."},
                    {}),
       Settings(false)});
}

// ClickhouseEngine stores the address of this object, so it must remain a lasting object and not
// become a value returned by copy.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Name of the ClickHouse cluster.", "ID of the ClickHouse cluster.",
          sdk::sdkresolvers::ClickhouseClusterResolver, resolver::ClickhouseClusterArgResolver));
  return *kDesc;
}

// The keys of --host: create and restore offer the type, hosts add the
// shard name and the type, shards add neither (its hosts are ClickHouse
// hosts), add-zookeeper only the zone and the subnet.
const hostspec::HostRows& CreateHostRows() {
  // Zone comes first, then the public address, then the type. ClickhouseEngine takes the address
  // of this table for its write part.
  static const auto* const kRows =
      new hostspec::HostRows{.before = {ZoneKey()}, .after = {PublicIpKey()}, .type = TypeKey()};
  return *kRows;
}
// Differs from the create table by the shard-name key, which has a meaning once the cluster has
// shards to choose from. ClickhouseEngine uses it as the host spec of its hosts part.
const hostspec::HostRows& AddHostRows() {
  static const auto* const kRows =
      new hostspec::HostRows{.before = {ZoneKey()},
                             .after = {PublicIpKey(), {.flag = "shard-name", .usage = "Host shard name."}},
                             .type = TypeKey()};
  return *kRows;
}
const hostspec::HostRows& ShardHostRows() {
  // A fixed type replaces the type key, so the user neither sees nor sets it. The value is the
  // bare enum word in capitals, unlike the lower-case words shown in the --host help.
  static const auto* const kRows =
      new hostspec::HostRows{.before = {ZoneKey()}, .after = {PublicIpKey()}, .fixed_type = "CLICKHOUSE"};
  return *kRows;
}
const hostspec::HostRows& ZookeeperHostRows() {
  // With no after list, the public address and shard name keys are not accepted from this table.
  static const auto* const kRows = new hostspec::HostRows{.before = {ZoneKey()}, .fixed_type = "ZOOKEEPER"};
  return *kRows;
}

// The single description of ClickHouse that the part commands pass to engine::PartKind,
// engine::ByID and ClusterCmd. Everything it refers to is fetched through functions, so the first
// call builds those pieces too, in whatever order is needed. None of those functions may call back
// into this one, because re-entering a static's initialisation is undefined behaviour.
const engine::Engine& ClickhouseEngine() {
  // The members follow the declaration order of Engine, as designated initialisers require in C++.
  // FormatClickhouseLogLine is registered under "CLICKHOUSE", the same word as
  // default_service_type, so the two must change together for the default logs to keep their
  // printer. create_config is built with create set to true, which brings in the disk size
  // defaults.
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "ClickHouse",
      .wording = engine::Wording::kDescribed,
      .cluster = {.description = &ClusterDescription(),
                  .service = CH "ClusterService",
                  .id_field = "cluster_id",
                  .resource = CH "Cluster"},
      .settings = {.fixed = "clickhouse.config"},
      .unsupported_version = "Unsupported ClickHouse version",
      .set_usage = ClusterSettingsUsage(),
      .logs = {.default_service_type = "CLICKHOUSE",
               .formats = {{"CLICKHOUSE", FormatClickhouseLogLine}},
               .filter_usage = kFilterUsage,
               .since_usage = kSinceUsage,
               .until_usage = kUntilUsage,
               .service_type_usage = "Type of the service to request logs from.",
               .columns_usage = "Columns from the logs table to request."},
      .hosts = {.type = CH "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"TYPE", "type"},
                          {"SHARD NAME", "shard_name"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"}},
                .spec = AddHostRows(),
                .add_usage = "Configurations for ClickHouse hosts that should be added to the cluster.",
                .add_fields = {{.flag = "copy-schema",
                                .type = ValueType::kBoolValue,
                                .usage = "Copy schema from replica",
                                .path = "copy_schema"}},
                .update_flags = {{.flag = "assign-public-ip",
                                  .type = ValueType::kBoolValue,
                                  .usage = "Whether the host should get a public IP address."}}},
      .write = {.environment_usage = "Environment to deploy the cluster in. Supported values: 'production', "
                                     "'prestable'.",
                .host_usage = "Individual configurations for hosts that should be created with the ClickHouse "
                              "cluster.",
                .host_rows = &CreateHostRows(),
                .user_usage = "Descriptions of database users to be created with the ClickHouse cluster.",
                .user_rows = UserSpecRows(),
                .database_usage = "Descriptions of databases to be created with the ClickHouse cluster.",
                .database_rows = DatabaseSpecRows(),
                .access = Access(),
                .create_config = ConfigFlags(true),
                .always = {"config_spec.clickhouse.resources", "config_spec.zookeeper.resources", "config_spec.access"},
                .update_config = UpdateConfigFlags(),
                .maintenance_window_type = CH "MaintenanceWindow"},
  };
  return *kEngine;
}

std::string FormatClickhouseLogLine(const engine::LogRecord& r) {
  // Binding to a const reference works whether the record returns a reference or a temporary,
  // whose life would then be extended to the end of the function.
  const std::string& host = r["hostname"];
  // Only the part of the host name before the first dot is printed: for
  // "host-1.cluster-1.db.internal" find gives 6 and substr(0, 6) gives "host-1". Without a dot
  // find gives npos and the whole name is kept. In the format string {{ and }} are literal braces,
  // so {{{}}} prints query id q1 as {q1}.
  return fmt::format("{}: {} [ {} ] {{{}}} <{}> {}: {}", host.substr(0, host.find('.')),
                     encoder::PrintTimestampISO8601(r.timestamp), r["thread"], r["query_id"], r["severity"],
                     r["component"], r["message"]);
}

#undef CH

}  // namespace cli::public_::mdb::clickhouse
