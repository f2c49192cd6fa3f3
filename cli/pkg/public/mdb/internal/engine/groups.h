// The subgroups a managed-database group is made of, worded by the engine's
// noun: the cluster verbs, the hosts, the parts of a cluster named by their
// names (databases, users), the folder's backups and the resource presets.
// A group takes them with the runners and rows that are its own:
//
//   engine::ClusterGroup(MySQLEngine(), {.full_usage = "Also show default and effective mysql configs."})
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"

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
hostspec::HostRows HostKeys(std::vector<properties::Property> more = {});

// update's --performance-diagnostics (enabled and the two sampling
// intervals) into the engine's message `type`, the intervals' usages the
// engine's.
ObjectSpecRows PerformanceDiagnostics(std::string type, std::string sessions_usage, std::string statements_usage);

// The cluster subgroup: get, list, create, restore, start-failover,
// reschedule-maintenance, update, update-config, add-labels, remove-labels,
// delete, backup, list-backups, list-logs, list-operations, move, start and
// stop, each verb the engine lacks left out. Building it registers the
// cluster table.
//   start_extras: start's own flags and checks (a payment confirmation).
// create, restore and update take the rows every engine has (create's and
// restore's name and description, restore's backup and time; then labels,
// restore's --folder-id, security groups, deletion protection, host groups
// and the engine's tail) around the engine's own.
struct ClusterVerbs {
  std::string full_usage;
  std::string failover_host_usage =
      "Hostname of replica to promote. If omitted replica will be chosen automatically";
  bool reschedule_maintenance = true;
  bool list_logs = true;
  bool move = true;
  std::vector<std::shared_ptr<resourcecmd::Extra>> start_extras;
};
framework::Command ClusterGroup(const Engine& engine, ClusterVerbs verbs);

// The hosts subgroup: list, add, update, delete and update-config, as the
// engine has them.
struct HostsVerbs {
  std::string use = "hosts";
  std::vector<std::string> aliases = {"host"};
  bool add_and_delete = true;
  bool update_config = false;
};
framework::Command HostsGroup(const Engine& engine, HostsVerbs verbs);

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

// The backups of the profile's folder: get (by id), list and, where the
// engine has it, delete. The table ends with the backup's databases where
// `databases` is set.
//   short_help: the subgroup's; empty: "Manage <noun> backups".
struct BackupVerbs {
  bool remove = false;
  bool databases = false;
  std::string short_help;
};
framework::Command BackupGroup(const Engine& engine, BackupVerbs verbs);

// The resource presets: get and list, worded by the engine's `presets`.
framework::Command ResourcePresetGroup(const Engine& engine);

}  // namespace cli::public_::mdb::engine
