// The subgroups a managed-database group is made of, worded by the engine's
// noun and wording: the cluster verbs, the hosts, the parts of a cluster named by their
// names (databases, users), the folder's backups and the resource presets.
// A group takes them with the runners and rows that are its own:
//
//   engine::ClusterGroup(MySQLEngine(), {.full_usage = "Also show default and effective mysql configs."})
//
// A group whose subgroup lists other verbs, or in another order, names
// them in the verbs' `order`; its own commands stand in `own`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/write_cmds.h"

namespace cli::public_::mdb::engine {

// Rows of the configuration flags the engines share, under config_spec.
//   ResourceRows: resource-preset, disk-size, disk-type; with create's
//     usages and the defaults ("s2.micro", 10 GiB of "network-ssd") when
//     `preset` is given, else update's.
//   AccessRows: the named access switches ("viewloom", "websql",
//     "serverless", "zedoradeduve", "zarvokquery"), in the order given.
std::vector<resourcecmd::Field> ResourceRows(const std::string& preset = "");
resourcecmd::Field BackupWindowRow();
resourcecmd::Field RetentionRow();
std::vector<resourcecmd::Field> AccessRows(const std::vector<std::string>& switches);

// The host table's columns every engine has (name, cluster, role, health,
// zone, public address), then `more`.
std::vector<encoder::FieldColumn> HostTable(std::vector<encoder::FieldColumn> more = {});
// The --host keys around the subnet pair every engine has: the zone before
// it, the public address first after it, then `more`.
hostspec::HostRows HostKeys(std::vector<resourcecmd::Field> more = {});

// update's --performance-diagnostics (enabled and the two sampling
// intervals) into the engine's message `type`, the intervals' usages the
// engine's.
ObjectSpecRows PerformanceDiagnostics(std::string type, std::string sessions_usage, std::string statements_usage);

// The cluster subgroup: the verbs of `order`, each worded by the engine's
// wording unless `texts` gives its short help. Building it registers the
// cluster table.
//   own: the group's own commands, listed where `order` names them
//     (ClusterLeaf makes one); one named as a verb of the template's stands
//     in its place (a use line of the group's own).
//   texts: short helps by verb where the group's differ from its wording's;
//     "" is the subgroup's own.
//   full_usage: get's --full; empty: no --full, the cluster shown whole.
//   shorten, shorten_or_warn: how get shortens a cluster without --full
//     where ShortenConfig does not (the settings sets an engine keeps whole,
//     a warning for an unknown variant).
//   table: the list's columns; empty: ID, NAME, CREATED AT, HEALTH, STATUS.
//   list_paging, backups_paging, operations_paging: the pages list,
//     list-backups and list-operations read.
//   create, restore, update, update_config: the group's own runners; null:
//     the template's. The template's create, restore and update take the
//     rows every engine has (create's and restore's name and description,
//     restore's backup and time; then labels, restore's --folder-id,
//     security groups, deletion protection, host groups and the engine's
//     tail) around the engine's own.
//   start_extras: start's own flags and checks (a payment confirmation).
struct ClusterVerbs {
  std::vector<std::string> order = {
      "get",          "list",          "create",          "restore",       "start-failover", "reschedule-maintenance",
      "update",       "update-config", "add-labels",      "remove-labels", "delete",         "backup",
      "list-backups", "list-logs",     "list-operations", "move",          "start",          "stop"};
  std::vector<framework::Command> own;
  std::map<std::string, std::string> texts;
  std::string full_usage;
  std::function<void(google::protobuf::Message&)> shorten;
  std::function<fendral::errors::Error(google::protobuf::Message&)> shorten_or_warn;
  std::vector<encoder::FieldColumn> table;
  resourcecmd::Paging list_paging = resourcecmd::Paging::kOnePage;
  resourcecmd::Paging backups_paging = resourcecmd::Paging::kOnePage;
  resourcecmd::Paging operations_paging = resourcecmd::Paging::kOnePage;
  // start-failover's flag, and the order of its flags (the cluster's, then
  // --async, then that flag, unless the order names it).
  resourcecmd::Field failover = {.flag = "host",
                                 .usage =
                                     "Hostname of replica to promote. If omitted replica will be chosen "
                                     "automatically",
                                 .path = "host_name"};
  std::vector<std::string> failover_order = {"id", "name", "async"};
  // reschedule-maintenance's --delayed-until; `delayed_until_future`: a
  // bare duration counts on from now (else back).
  std::string delayed_until_usage =
      "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule type. Format: "
      "RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: '2006-01-02T15:04:05Z', "
      "'15:04:05', '2h' or '3h30m ago'.";
  bool delayed_until_future = true;
  std::shared_ptr<framework::BindRunner> create, restore, update, update_config;
  std::vector<std::shared_ptr<resourcecmd::Extra>> start_extras;
};
framework::Command ClusterGroup(const Engine& engine, ClusterVerbs verbs);
// A command of the cluster subgroup over one cluster, the positional id or
// name: "<verb> <CLUSTER-NAME>|<CLUSTER-ID><tail>".
framework::Command ClusterLeaf(const std::string& verb, const std::string& tail, std::string short_help,
                               std::shared_ptr<framework::BindRunner> runner);

// The hosts subgroup: the verbs of `order` (list, add, update, delete and
// update-config), worded by the engine's wording unless `texts` gives a
// short help ("" the subgroup's own); the group's `own` commands (HostsLeaf
// makes one) where `order` names them.
//   update: the group's own runner of update; null: HostsUpdate.
struct HostsVerbs {
  std::string use = "hosts";
  std::vector<std::string> aliases = {"host"};
  std::vector<std::string> order = {"list", "add", "update", "delete"};
  std::vector<framework::Command> own;
  std::map<std::string, std::string> texts;
  std::shared_ptr<framework::BindRunner> update;
};
framework::Command HostsGroup(const Engine& engine, HostsVerbs verbs);
// A command of the hosts subgroup over the named hosts of the cluster
// --cluster-id / --cluster-name names: "<verb> <HOST-NAME> [<HOST-NAME>...]".
framework::Command HostsLeaf(const std::string& verb, std::string short_help,
                             std::shared_ptr<framework::BindRunner> runner);
// A call of the cluster service's `method` with every named host in
// `host_names`.
std::shared_ptr<framework::BindRunner> HostsAction(const Engine& engine, const std::string& method);

// The subgroup of such a part: get, list, create, `middle`, delete, then
// `last`. Building it registers the part's table.
//   word: the subgroup ("database"; "databases" its alias and plural).
//   placeholder: the name in the use lines ("<DATABASE_NAME>").
struct PartVerbs {
  std::string word;
  std::string placeholder;
  std::string list_short;
  std::string create_short;
  resourcecmd::Kind kind;
  std::vector<encoder::FieldColumn> table;
  resourcecmd::CreateSpec create;
  std::vector<framework::Command> middle;
  std::vector<framework::Command> last;
};
framework::Command PartGroup(const Engine& engine, PartVerbs verbs);

// grant-permission or revoke-permission of a permission that names a
// database and its roles by the words of `roles`: --database, then
// `roles_flag` ("User database access roles, possible values: ..."), the
// permission always sent.
resourcecmd::ActionSpec RolesAction(std::string method, std::string database_usage, std::string roles_flag,
                                    const resourcecmd::WordTable& roles);

// The backups of the profile's folder: the verbs of `order` (get by id,
// list and delete), worded by the engine's wording unless `texts` gives a
// short help ("" the subgroup's own); the group's `own` commands where
// `order` names them. The table's columns are ID, CREATED AT, SOURCE
// CLUSTER ID and STARTED AT, then `more`.
struct BackupVerbs {
  std::vector<std::string> order = {"get", "list"};
  std::vector<framework::Command> own;
  std::map<std::string, std::string> texts;
  std::vector<encoder::FieldColumn> more;
};
framework::Command BackupGroup(const Engine& engine, BackupVerbs verbs);
// The kind of the engine's backups, named by id; `global`: its commands
// read no configuration.
resourcecmd::Kind BackupKind(const Engine& engine, bool global);

// The resource presets: get and list, worded by the engine's wording unless
// `texts` gives a short help ("" the subgroup's own).
//   cores: the preset table has a CORES column.
struct PresetVerbs {
  std::map<std::string, std::string> texts;
  bool cores = true;
};
framework::Command ResourcePresetGroup(const Engine& engine, PresetVerbs verbs = {});

}  // namespace cli::public_::mdb::engine
