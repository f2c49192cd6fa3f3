// The engine row of a managed-database group and the commands made from it.
// A group (PostgreSQL, MySQL, Redis ...) writes one `Engine` naming its
// cluster service, how its clusters are named on the command line, where a
// cluster keeps its server settings, how its logs are read and printed and
// how its hosts are described; the templates below turn the row into
// commands, each one copy for every engine.
//
//   Command{.use = "update-config ...", .bind_runner = engine::UpdateConfig(PostgreSQLEngine())}
//
// A new group: its cluster description (the kind "cluster", its usages, its
// resolver rows), then the row in a function-local static, then its
// subgroups from groups.h (ClusterGroup, HostsGroup, ...), each given the
// verbs, texts and runners that are the group's own. Where the group
// departs from the row, the row (or the subgroup's verbs) gets a field with
// the common value as its default; a command the templates cannot say
// (settings split by server role) is the group's own, built on a template
// here, a resourcecmd shape over `cluster` (ClusterKind gives the
// --cluster-id/--cluster-name form) or dynamicconfig and
// internal::ClusterCmd.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::mdb::engine {

// The usages of list-logs' time flags that most engines share.
inline constexpr char kSinceUsage[] =
    "Start timestamp for the logs request. Format: timestamp in HH:MM:SS format or RFC-3339, or duration since "
    "now.\nExamples: '10:30:00', '2026-01-15T10:30:00Z', '2h', '3h30m ago'";
inline constexpr char kUntilUsage[] =
    "End timestamp for the logs request. Exclusive with 'follow' flag. Format: timestamp in HH:MM:SS format or "
    "RFC-3339, or duration since now.\nExamples: '10:30:00', '2026-01-15T10:30:00Z', '2h', '3h30m ago'";
// The same without the word on --follow.
inline constexpr char kUntilUsageAlone[] =
    "End timestamp for the logs request. Format: timestamp in HH:MM:SS format or RFC-3339, or duration since "
    "now.\nExamples: '10:30:00', '2026-01-15T10:30:00Z', '2h', '3h30m ago'";

// A log record as the line formats read it: its time (null when absent) and
// its columns (an absent key reads as "").
struct LogRecord {
  const google::protobuf::Timestamp* timestamp = nullptr;
  std::map<std::string, std::string> message;
  const std::string& operator[](const std::string& key) const;
};
// The line of one record in text output, without its line end.
using LogLineFormat = std::string (*)(const LogRecord& record);

// How list-logs reads an engine's log and prints its records.
//   formats: the text line by the request's service type (a value name of
//     the request's service_type enumeration); the first row's also serves
//     every type the table does not name, the unspecified one included.
//   The request's and the stream's field names are those every engine's
//   schema uses (cluster_id, service_type, ..., record and next_record_token).
struct Logs {
  std::string method = "StreamLogs";
  std::string default_service_type;
  std::vector<std::pair<std::string, LogLineFormat>> formats;
  std::string filter_usage;
  std::string since_usage = kSinceUsage;
  std::string until_usage = kUntilUsage;
  std::string service_type_usage = "Type of the service to request logs about.";
  std::string columns_usage = "Columns from logs table to request";
  // --follow with --until is a user error (its message alone); else a plain
  // error, reported with the call's ids.
  bool follow_until_user_error = false;
};

// Where a cluster keeps its server settings: the member set in `oneof` of
// the cluster's `config` tells its version and edition; the member of the
// same name in the update's `spec` (and in a host update's `host_spec`)
// takes a new settings message of that version. The version table is the
// oneof's members, read from the schema.
//   fixed: for an engine with one settings message for every version, its
//     path below `config` and below `spec` ("clickhouse.config": the
//     cluster's settings set, the update's new settings); `oneof` is then
//     unused and update-config does not read the cluster.
//   roles: for an engine whose member holds one sub-message per server role
//     (`mongod`, ...), each with its settings set in `config`: the roles
//     whose sets are shortened; empty: the member is the set itself.
//   members: where the names differ, the cluster's member and the update's
//     member of each version update-config takes; versions not listed are
//     unsupported. Empty: the same names, every version.
//   spec_oneof: for an engine whose update spec names its versions
//     otherwise (`mongodb_spec_6_0` for the cluster's `mongodb_6_0`) and
//     whose update-config is its own: that spec's oneof, every member of
//     which holds settings `--set` may name (SettingsTypes).
struct Settings {
  std::string config = "config";
  std::string oneof;
  std::string fixed;
  std::string spec = "config_spec";
  std::string host_spec = "config_spec";
  std::vector<std::string> roles;
  std::vector<std::pair<std::string, std::string>> members;
  std::string spec_oneof;
};

// The host commands' methods of the cluster service, the host table's
// columns, the keys of `--host` and the flags of `hosts update`.
struct Hosts {
  std::string list = "ListHosts";
  std::string add = "AddHosts";
  std::string update = "UpdateHosts";
  std::string remove = "DeleteHosts";
  std::string type;  // the listed host's full name
  std::vector<encoder::FieldColumn> table;
  hostspec::HostRows spec;
  std::string add_usage;
  // Flags of hosts add after --host, each sent given or not ("copy_schema").
  std::vector<resourcecmd::Field> add_fields;
  std::vector<resourcecmd::Field> update_flags;
};

// What cluster create, restore and update write beyond the rows a command
// names itself: the configuration flags, the key=value specifications and
// their usages.
//   access: the access switches (paths under the cluster's config spec),
//     first among create's configuration flags and last among update's.
//   create_config: create's and restore's other configuration flags.
//   always: messages create and restore always send, given or not.
//   update_config: update's configuration flags, before the switches.
//   update_always: messages update always sends, given or not; the mask
//     still names only the flags given.
//   performance_diagnostics, disk_size_autoscaling: the keys of the two
//     one-object specifications of update, with their message types and
//     the mask prefix of their keys' paths (the specification's own path
//     stands in the mask table and is replaced by the keys').
struct ObjectSpecRows {
  std::string flag;
  std::string usage;
  std::string type;
  std::string path;  // "config_spec.performance_diagnostics"
  std::vector<resourcecmd::Field> rows;
};
struct ClusterWrite {
  // The texts of the rows create, restore and update share: update's
  // --new-name (empty: "New name for the <noun> cluster") and restore's
  // --folder-id.
  std::string new_name_usage;
  std::string restore_folder_usage = "ID of folder where restored cluster will be created.";
  // Restore's folder_id is the profile's (which a --folder-id on the
  // command line sets), not only its own --folder-id.
  bool restore_in_profile_folder = false;
  // Rows create, restore and update end with (a service account).
  std::vector<resourcecmd::Field> tail;
  std::string environment_usage = "Cluster environment. Values: production, prestable.";
  std::string host_usage;
  // The keys of create's and restore's --host; null: those of hosts add.
  const hostspec::HostRows* host_rows = nullptr;
  std::string user_usage;
  std::vector<resourcecmd::Field> user_rows;
  std::string database_usage;
  std::vector<resourcecmd::Field> database_rows;
  std::vector<resourcecmd::Field> access;
  std::vector<resourcecmd::Field> create_config;
  std::vector<std::string> always;
  std::vector<resourcecmd::Field> update_config;
  std::vector<std::string> update_always;
  std::string maintenance_window_usage = "Maintenance window settings";
  // The full name of the engine's MaintenanceWindow; empty: update has no
  // --maintenance-window.
  std::string maintenance_window_type;
  specs::MaintenanceTexts maintenance_texts;
  bool maintenance_window_full_stops = false;  // its messages end with a full stop
  std::vector<ObjectSpecRows> object_specs;
  // A paid engine: create and restore take --confirm-payment (before
  // --async) and send nothing without it; update takes it after its own
  // rows and asks for it when the request names a resource preset.
  bool paid = false;
};

// How a group words the short helps of its subgroups (groups.h), each text
// made from the engine's noun:
//   kSpecified: "Manage PostgreSQL clusters", "Show information about the
//     specified PostgreSQL cluster", "List PostgreSQL clusters", ...
//   kDescribed: "Manage ClickHouse clusters.", "Get information about a
//     ClickHouse cluster.", "List ClickHouse clusters in a folder.", ...
enum class Wording { kSpecified, kDescribed };

// One managed-database group.
//   cluster: the cluster kind as resourcecmd sees it (its description with
//     the engine's usages and resolver rows, the cluster service, the
//     "cluster_id" field, the Cluster message); the templates take the
//     naming they need.
//   unsupported_version: the user error for a cluster whose settings member
//     the schema does not know ("Unsupported PostgreSQL version").
//   set_usage, host_set_usage: the usages of `--set`.
//   noun: the engine in the commands' texts ("PostgreSQL": "Manage
//     PostgreSQL clusters"), worded by `wording`.
struct Engine {
  std::string noun;
  Wording wording = Wording::kSpecified;
  resourcecmd::Kind cluster;
  Settings settings;
  std::string unsupported_version;
  std::string set_usage;
  std::string host_set_usage;
  Logs logs;
  Hosts hosts;
  ClusterWrite write;
};

// "package.ClusterService.<method>".
std::string ClusterMethod(const Engine& engine, const std::string& method);
// The kind with another naming of the cluster.
resourcecmd::Kind ClusterKind(const Engine& engine, resourcecmd::Naming naming);

// Shortens a cluster for display: the set member keeps only its user
// settings (its effective and default settings are cleared; with roles,
// those of each role's set). Fails with the engine's unsupported-version
// error when no member is set; the cluster is then left as it was.
fendral::errors::Error ShortenConfig(const Engine& engine, google::protobuf::Message& cluster);

// `cluster update-config`: the cluster as a positional id-or-name (or
// --id / --name), --async, then --set.
std::shared_ptr<framework::BindRunner> UpdateConfig(const Engine& engine);
// Declares the repeatable `--set` of key=value pairs written into the
// settings of the cluster's version inside a message of the type `container`
// gives (a config spec, looked up when wanted): a secret flag when the
// settings of any version hold a field the logs mask.
void BindSetFlag(pkg::cmdline::FlagSet& fs, const Engine& engine, std::vector<flags::StringMap>* set,
                 const std::string& usage, std::function<const google::protobuf::Descriptor*()> container);
// `hosts update-config`: --cluster-id / --cluster-name, --async, --set; the
// hosts are the positional arguments.
std::shared_ptr<framework::BindRunner> HostsUpdateConfig(const Engine& engine);
// `cluster list-logs`.
std::shared_ptr<framework::BindRunner> ListLogs(const Engine& engine);
// `cluster reschedule-maintenance`: the cluster, --async, --reschedule-type
// and --delayed-until (a bare duration counts on from now).
// `future`: a bare duration of --delayed-until counts on from now (else back).
std::shared_ptr<framework::BindRunner> RescheduleMaintenance(const Engine& engine,
                                                             const std::string& delayed_until_usage,
                                                             bool future = true);

// `cluster create` and `cluster restore`: their own rows around the
// engine's environment, network, --host (and for create --user and
// --database) and configuration flags, then --async. The request is filled
// from the values first, so that what they refuse is told before the
// network and the subnets are looked up; their ids go in last.
//   before: rows after the name (create) and before --environment.
//   after: rows after the configuration flags.
//   name_arg: create's name, the positional argument or --name.
//   folder: the request's folder_id is the profile's (create), also over a
//     --folder-id row of `after`.
//   extras: the group's own flags (a password), bound after `after`,
//     applied after every row.
struct CreateForm {
  std::string method = "Create";
  bool name_arg = false;
  std::string name_usage = "Cluster name.";
  std::vector<resourcecmd::Field> before;
  std::vector<resourcecmd::Field> after;
  bool users_and_databases = false;
  bool folder = false;
  // The network pair may be left out (restore).
  bool network_optional = false;
  // The configuration flags instead of the engine's create_config (a
  // restore whose defaults differ).
  std::optional<std::vector<resourcecmd::Field>> config;
  // The usages of --environment and --host where they are not the engine's
  // (a restore's).
  std::string environment_usage;
  std::string host_usage;
  // Flags of the engine's own beside the rows, bound before --async and
  // applied after every row, before any lookup (a password given, read or
  // made); they look nothing up.
  std::vector<std::shared_ptr<resourcecmd::Extra>> extras;
};
std::shared_ptr<framework::BindRunner> ClusterCreate(const Engine& engine, CreateForm form);
// `cluster update`: the cluster, --async, `fields` (name, labels, ...),
// --confirm-payment of a paid engine, the configuration flags, the access
// switches, --maintenance-window, then the one-object specifications. The mask is the sorted paths of the given
// flags, then the keys of each specification given; none is "no fields to
// update" before anything is looked up or sent.
// `extras` are bound after the access switches and applied after the rows,
// before the maintenance window is read; their masks join the table. The
// request is filled from the values before the cluster is looked up.
std::shared_ptr<framework::BindRunner> ClusterUpdate(const Engine& engine, std::vector<resourcecmd::Field> fields,
                                                     std::vector<std::shared_ptr<resourcecmd::Extra>> extras = {});

// The cluster's environment by the text the user typed, any case; the
// unspecified value and unknown texts are "unknown cluster environment".
fendral::errors::Result<int> Environment(const google::protobuf::EnumDescriptor* environments, const std::string& text);

// --environment of a cluster create or restore, "production" unless given.
class EnvironmentFlag {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& usage);
  // Sets the request's `environment` to the value the text names (Environment).
  fendral::errors::Error Apply(google::protobuf::Message& request) const;

 private:
  std::string text_;
};

// `cluster list`: the clusters of the profile's folder, by default the first
// page of --limit (kAll: every page, --limit taken in all).
std::shared_ptr<framework::BindRunner> ClusterList(const resourcecmd::Kind& cluster,
                                                   resourcecmd::Paging paging = resourcecmd::Paging::kOnePage);


// --admin-password, --read-admin-password and --generate-admin-password of
// the engines with an admin user: every password accepted, new ones made by
// password::GeneratePassword.
password::ConfigPasswordFlag AdminPasswordFlags();

// The host commands: list (the first page of --limit, default 1000), add
// (--host), update (the flag rows, one mask for every named host), delete
// (every named host in one request). Building them registers the host table.
std::shared_ptr<framework::BindRunner> HostsList(const Engine& engine);
std::shared_ptr<framework::BindRunner> HostsAdd(const Engine& engine);
std::shared_ptr<framework::BindRunner> HostsUpdate(const Engine& engine);
std::shared_ptr<framework::BindRunner> HostsDelete(const Engine& engine);

// --host beside the rows of a command built on resourcecmd (the hosts of a
// new shard): the subnets resolved once the command's objects are, each
// occurrence then one element of the request's `host_specs`.
//   type: the element's full name; `rows` must outlive the command.
std::shared_ptr<resourcecmd::Extra> HostSpecsExtra(std::string type, const hostspec::HostRows& rows, std::string usage);

}  // namespace cli::public_::mdb::engine
