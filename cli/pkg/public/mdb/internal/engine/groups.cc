#include "cli/pkg/public/mdb/internal/engine/groups.h"

#include <algorithm>
#include <functional>
#include <map>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/fatal/fatal.h"

namespace cli::public_::mdb::engine {

namespace {

using encoder::FieldCell;
using rc::kGlobalFlags;

// `text`, or `otherwise` where it is empty.
std::string Or(const std::string& text, std::string otherwise) { return text.empty() ? std::move(otherwise) : text; }

// "get <X> [<X>...]<rest>".
std::string Several(const std::string& verb, const std::string& placeholder, const std::string& rest) {
  return verb + " " + rc::OneWord(placeholder).many + rest;
}

// The short helps of a subgroup's verbs, "{}" standing for the noun; "" is
// the subgroup's own. The described wording words some verbs its own way
// and the others as the specified one does.
using Texts = std::map<std::string, std::string>;
struct Wordings {
  Texts specified;
  Texts described;
};

const Wordings& ClusterTexts() {
  static const auto* const kTexts = new Wordings{
      .specified = {{"", "Manage {} clusters"},
                    {"get", "Show information about the specified {} cluster"},
                    {"list", "List {} clusters"},
                    {"create", "Create {} cluster"},
                    {"restore", "Restore {} cluster"},
                    {"start-failover", "Start manual failover for the specified {} cluster"},
                    {"reschedule-maintenance", "Reschedule currently planned maintenance operation."},
                    {"update", "Update the specified {} cluster"},
                    {"update-config", "Update the specified {} cluster config"},
                    {"add-labels", "Add labels to {} cluster"},
                    {"remove-labels", "Remove labels from {} cluster"},
                    {"delete", "Delete the specified {} cluster"},
                    {"backup", "Create a backup for the specified {} cluster"},
                    {"list-backups", "List available backups for the specified {} cluster"},
                    {"list-logs", "Retrieves logs for the specified {} cluster"},
                    {"list-operations", "List operations for the specified {} cluster"},
                    {"move", "Move the specified {} cluster into the folder"},
                    {"start", "Start the specified {} cluster"},
                    {"stop", "Stop the specified {} cluster"}},
      .described = {{"", "Manage {} clusters."},
                    {"get", "Get information about a {} cluster."},
                    {"list", "List {} clusters in a folder."},
                    {"create", "Create a {} cluster."},
                    {"restore", "Restore a {} cluster from a backup."},
                    {"update", "Modify configuration or attributes of a {} cluster."},
                    {"update-config", "Update the configuration of a {} cluster."},
                    {"add-labels", "Assign labels to a {} cluster."},
                    {"remove-labels", "Remove labels from specified {} cluster"},
                    {"delete", "Delete a {} cluster."},
                    {"backup", "Create a backup for a {} cluster."},
                    {"list-backups", "List available backups for a {} cluster."},
                    {"list-logs", "Retrieve logs for a {} cluster."},
                    {"list-operations", "List operations for a {} cluster."}},
  };
  return *kTexts;
}

const Wordings& HostsTexts() {
  static const auto* const kTexts = new Wordings{
      .specified = {{"", "Manage {} cluster hosts"},
                    {"list", "List hosts for the specified {} cluster"},
                    {"add", "Create new hosts for the cluster in the specified availability zones"},
                    {"update", "Update the specified hosts"},
                    {"delete", "Delete the specified hosts"},
                    {"update-config", "Updates {} config for the specified hosts"}},
      .described = {{"", "Manage hosts of a {} cluster."},
                    {"list", "List hosts for a {} cluster."},
                    {"add", "Add new hosts to the cluster in specified availability zones."},
                    {"delete", "Remove specified hosts from the cluster."}},
  };
  return *kTexts;
}

const Wordings& BackupTexts() {
  static const auto* const kTexts = new Wordings{
      .specified = {{"", "Manage {} backups"},
                    {"get", "Show information about the specified {} backup"},
                    {"list", "List available backups"},
                    {"delete", "Delete the specified {} backup"}},
      .described = {{"", "Manage {} backups."},
                    {"get", "Get information about a {} backup."},
                    {"list", "List {} backups available in a folder."}},
  };
  return *kTexts;
}

const Wordings& PresetTexts() {
  static const auto* const kTexts = new Wordings{
      .specified = {{"", "Manage {} resource presets"},
                    {"get", "Show information about the specified {} resource preset"},
                    {"list", "List available {} resource presets."}},
      .described = {{"", "Learn about {} resource presets."},
                    {"get", "Get information about a {} resource preset."},
                    {"list", "List available resource presets for Managed Service for {}."}},
  };
  return *kTexts;
}

// The short help of `verb`: the group's own text, else its wording's.
std::string Worded(const Engine& engine, const Wordings& wordings, const Texts& own, const std::string& verb) {
  if (auto it = own.find(verb); it != own.end()) return it->second;
  const Texts* texts = engine.wording == Wording::kDescribed ? &wordings.described : &wordings.specified;
  auto it = texts->find(verb);
  if (it == texts->end()) it = wordings.specified.find(verb);
  std::string text = it->second;
  const size_t at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, engine.noun);
  return text;
}

// The leaves of `order`: the group's own command of that name, else the
// template's. A name that is neither, and an own command `order` leaves
// out, are faults of the group's rows.
std::vector<Command> Ordered(const std::vector<std::string>& order, std::vector<Command> own,
                             const std::map<std::string, std::function<Command()>>& made) {
  std::vector<Command> leaves;
  for (const std::string& verb : order) {
    auto it = std::find_if(own.begin(), own.end(), [&](const Command& c) { return c.Name() == verb; });
    if (it != own.end()) {
      leaves.push_back(std::move(*it));
      own.erase(it);
    } else if (auto m = made.find(verb); m != made.end()) {
      leaves.push_back(m->second());
    } else {
      pkg::fatal::Abort("managed-database subgroup: no command \"" + verb + "\"");
    }
  }
  if (!own.empty()) pkg::fatal::Abort("managed-database subgroup: \"" + own.front().Name() + "\" is not in the order");
  return leaves;
}

constexpr char kCluster[] = "<CLUSTER-NAME>|<CLUSTER-ID>";

using cmdcommon::kLabelsUsage;

rc::Field Description() { return {.flag = "description", .usage = "Cluster description."}; }
rc::Field Labels() { return {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage}; }
rc::Field SecurityGroups(const Engine& engine) {
  return {.flag = "security-group-ids",
          .type = ValueType::kCommaList,
          .usage = "A list of security groups for the " + engine.noun + " cluster."};
}
rc::Field DeletionProtection() {
  return {.flag = "deletion-protection",
          .type = ValueType::kBool,
          .usage = "Deletion Protection inhibits deletion of the cluster."};
}

// The rows create and restore end with; restore's own --folder-id comes
// after the labels.
std::vector<rc::Field> After(const Engine& engine, bool folder) {
  std::vector<rc::Field> rows = {Labels()};
  if (folder) rows.push_back({.flag = "folder-id", .usage = engine.write.restore_folder_usage});
  rows.push_back(SecurityGroups(engine));
  rows.push_back(DeletionProtection());
  rows.push_back({.flag = "host-group-ids",
                  .type = ValueType::kCommaList,
                  .usage = "A list of host groups to place VMs of cluster on."});
  rows.insert(rows.end(), engine.write.tail.begin(), engine.write.tail.end());
  return rows;
}

std::shared_ptr<framework::BindRunner> Create(const Engine& engine) {
  return ClusterCreate(engine, {.method = "Create",
                                .name_arg = true,
                                .before = {Description()},
                                .after = After(engine, false),
                                .users_and_databases = true,
                                .folder = true});
}

std::shared_ptr<framework::BindRunner> Restore(const Engine& engine) {
  return ClusterCreate(
      engine, {.method = "Restore",
               .before = {{.flag = "backup-id", .usage = "ID of the backup to create a cluster from."},
                          {.flag = "time",
                           .type = ValueType::kTimestamp,
                           .usage = "Timestamp in RFC3339 of the moment to which the " + engine.noun +
                                    " cluster should be restored."},
                          {.flag = "name", .usage = "Cluster name."},
                          Description()},
               .after = After(engine, true),
               .folder = engine.write.restore_in_profile_folder});
}

std::shared_ptr<framework::BindRunner> Update(const Engine& engine) {
  std::vector<rc::Field> rows = {
      {.flag = "new-name",
       .usage = Or(engine.write.new_name_usage, "New name for the " + engine.noun + " cluster"),
       .path = "name"},
      Description(),
      Labels(),
      SecurityGroups(engine),
      DeletionProtection()};
  rows.insert(rows.end(), engine.write.tail.begin(), engine.write.tail.end());
  return ClusterUpdate(engine, std::move(rows));
}

}  // namespace

std::vector<rc::Field> ResourceRows(const std::string& preset) {
  const bool create = !preset.empty();
  return {{.flag = "resource-preset",
           .usage = create ? "ID of the preset for computational resources available to a host (CPU, memory etc.)."
                           : "ID of the preset for computational resources available to a host",
           .path = "config_spec.resources.resource_preset_id",
           .def = preset},
          {.flag = "disk-size",
           .type = ValueType::kGigabytes,
           .usage = create ? "Volume of the storage available to a host." : "Volume of the storage available to a host",
           .path = "config_spec.resources.disk_size",
           .def = create ? "10737418240" : ""},
          {.flag = "disk-type",
           .usage = create ? "Type of the storage environment for the host." : "Type of the storage environment for a host",
           .path = "config_spec.resources.disk_type_id",
           .def = create ? "network-ssd" : ""}};
}

rc::Field BackupWindowRow() {
  return {.flag = "backup-window-start",
          .type = ValueType::kTimeOfDay,
          .usage = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS",
          .path = "config_spec.backup_window_start"};
}

rc::Field RetentionRow() {
  return {.flag = "backup-retain-period-days",
          .type = ValueType::kInt64Value,
          .usage = "Retention policy of automated backups.",
          .path = "config_spec.backup_retain_period_days"};
}

std::vector<rc::Field> AccessRows(const std::vector<std::string>& switches) {
  // switch -> its usage and field
  static const std::map<std::string, std::pair<std::string, std::string>> kSwitches = {
      {"viewloom", {"Allow access for Viewloom", "view_loom"}},
      {"websql", {"Allow access for Rur ODI", "web_sql"}},
      {"serverless", {"Allow access for Serverless", "serverless"}},
      {"zedoradeduve", {"Allow access for ZedoRadeduve", "data_transfer"}},
      {"zarvokquery", {"Allow access for Zarvok Query", "zarvok_query"}},
  };
  std::vector<rc::Field> rows;
  for (const std::string& name : switches) {
    const auto& [usage, field] = kSwitches.at(name);
    rows.push_back(
        {.flag = name + "-access", .type = ValueType::kBool, .usage = usage, .path = "config_spec.access." + field});
  }
  return rows;
}

std::vector<encoder::FieldColumn> HostTable(std::vector<encoder::FieldColumn> more) {
  std::vector<encoder::FieldColumn> columns = {{"NAME", "name"},       {"CLUSTER ID", "cluster_id"},
                                               {"ROLE", "role"},       {"HEALTH", "health"},
                                               {"ZONE ID", "zone_id"}, {"PUBLIC IP", "assign_public_ip"}};
  columns.insert(columns.end(), more.begin(), more.end());
  return columns;
}

hostspec::HostRows HostKeys(std::vector<resourcecmd::Field> more) {
  hostspec::HostRows rows{
      .before = {{.flag = "zone-id", .usage = "ID of the availability zone where the host resides."}},
      .after = {{.flag = "assign-public-ip",
                 .type = ValueType::kBool,
                 .usage = "Whether the host should get a public IP address on creation."}}};
  rows.after.insert(rows.after.end(), more.begin(), more.end());
  return rows;
}

ObjectSpecRows PerformanceDiagnostics(std::string type, std::string sessions_usage, std::string statements_usage) {
  return {
      .flag = "performance-diagnostics",
      .usage = "Performance diagnostics settings",
      .type = std::move(type),
      .path = "config_spec.performance_diagnostics",
      .rows = {
          {.flag = "enabled", .type = ValueType::kBool, .usage = "Enable or disable performance diagnostics"},
          {.flag = "sessions-sampling-interval", .type = ValueType::kInteger, .usage = std::move(sessions_usage)},
          {.flag = "statements-sampling-interval", .type = ValueType::kInteger, .usage = std::move(statements_usage)}}};
}

Command ClusterLeaf(const std::string& verb, const std::string& tail, std::string short_help,
                    std::shared_ptr<framework::BindRunner> runner) {
  return rc::Leaf(verb + " " + kCluster + tail, std::move(short_help), 1, std::move(runner));
}

Command ClusterGroup(const Engine& engine, ClusterVerbs verbs) {
  const rc::Kind& cluster = engine.cluster;
  if (verbs.table.empty()) {
    RegisterClusterTable(engine);
  } else {
    encoder::MustRegisterFieldTable(cluster.resource, std::move(verbs.table));
  }
  auto text = [&](const std::string& verb) { return Worded(engine, ClusterTexts(), verbs.texts, verb); };
  // The group's own runner, else the template's.
  auto runner = [](std::shared_ptr<framework::BindRunner>& own, auto make) { return own ? std::move(own) : make(); };
  auto on_cluster = [&](const std::string& verb, const std::string& tail, std::shared_ptr<framework::BindRunner> r) {
    return ClusterLeaf(verb, tail, text(verb), r);
  };
  auto returning_cluster = [&](const std::string& method, std::vector<std::shared_ptr<rc::Extra>> extras = {}) {
    return rc::Action(cluster, {.method = method, .response = cluster.resource, .extras = std::move(extras)});
  };
  const std::map<std::string, std::function<Command()>> made = {
      {"get",
       [&] {
         rc::GetSpec get;
         if (!verbs.full_usage.empty()) {
           get.full_usage = verbs.full_usage;
           if (verbs.shorten_or_warn) {
             get.shorten_or_warn = verbs.shorten_or_warn;
           } else if (verbs.shorten) {
             get.shorten = verbs.shorten;
           } else {
             get.shorten = [&engine](google::protobuf::Message& c) {
               (void)ShortenConfig(engine, c);  // an unknown variant is shown whole
             };
           }
         }
         return Command{.use = Several("get", kCluster, kGlobalFlags),
                        .short_help = text("get"),
                        .bind_runner = rc::Get(cluster, std::move(get))};
       }},
      {"list", [&] { return rc::ListLeaf(text("list"), ClusterList(cluster, verbs.list_paging)); }},
      {"create",
       [&] {
         return rc::Leaf(std::string("create <CLUSTER-NAME>") + kAllFlags, text("create"), 1,
                         runner(verbs.create, [&] { return Create(engine); }));
       }},
      {"restore",
       [&] {
         return rc::Leaf(std::string("restore") + kAllFlags, text("restore"), pkg::cmdline::NoArgs(),
                         runner(verbs.restore, [&] { return Restore(engine); }));
       }},
      {"start-failover",
       [&] {
         return on_cluster("start-failover", "",
                           rc::InOrder(rc::Action(cluster, {.method = "StartFailover",
                                                            .fields = {verbs.failover},
                                                            .response = cluster.resource}),
                                       verbs.failover_order));
       }},
      {"reschedule-maintenance",
       [&] {
         return on_cluster("reschedule-maintenance", kAllFlags,
                           RescheduleMaintenance(engine, verbs.delayed_until_usage, verbs.delayed_until_future));
       }},
      {"update", [&] { return on_cluster("update", kAllFlags, runner(verbs.update, [&] { return Update(engine); })); }},
      {"update-config",
       [&] {
         return on_cluster("update-config", kAllFlags,
                           runner(verbs.update_config, [&] { return UpdateConfig(engine); }));
       }},
      {"add-labels",
       [&] {
         return on_cluster("add-labels", std::string(" --labels KEY=VALUE[,KEY=VALUE...]") + kAllFlags,
                           rc::Labels(cluster, true));
       }},
      {"remove-labels",
       [&] {
         return on_cluster("remove-labels", std::string(" --labels KEY,[KEY...]") + kAllFlags,
                           rc::Labels(cluster, false));
       }},
      {"delete",
       [&] {
         return Command{.use = Several("delete", kCluster, kGlobalFlags),
                        .short_help = text("delete"),
                        .bind_runner = rc::Delete(cluster)};
       }},
      // The response is shown as it comes.
      {"backup", [&] { return on_cluster("backup", kGlobalFlags, rc::Action(cluster, {.method = "Backup"})); }},
      {"list-backups",
       [&] {
         return on_cluster(
             "list-backups", kGlobalFlags,
             rc::ListItems(cluster,
                           {.method = "ListBackups", .items_field = "backups", .paging = verbs.backups_paging}));
       }},
      {"list-logs", [&] { return on_cluster("list-logs", kAllFlags, ListLogs(engine)); }},
      {"list-operations",
       [&] {
         return on_cluster("list-operations", kAllFlags, rc::ListOperations(cluster, "", verbs.operations_paging));
       }},
      {"move",
       [&] {
         return on_cluster("move", kAllFlags, rc::InOrder(rc::Move(cluster), {"id", "name", "async"}));
       }},
      // The base's flags first, --async among them, then start's own.
      {"start",
       [&] {
         return on_cluster("start", kAllFlags,
                           rc::InOrder(returning_cluster("Start", std::move(verbs.start_extras)), {"id", "name", "async"}));
       }},
      {"stop", [&] { return on_cluster("stop", kAllFlags, returning_cluster("Stop")); }},
  };
  return Command{.use = "cluster",
                 .aliases = {"clusters"},
                 .short_help = text(""),
                 .sub_commands = Ordered(verbs.order, std::move(verbs.own), made)};
}

Command HostsLeaf(const std::string& verb, std::string short_help, std::shared_ptr<framework::BindRunner> runner) {
  return rc::Leaf(verb + " <HOST-NAME> [<HOST-NAME>...]" + kAllFlags, std::move(short_help),
                  pkg::cmdline::MinimumNArgs(1), std::move(runner));
}

std::shared_ptr<framework::BindRunner> HostsAction(const Engine& engine, const std::string& method) {
  return rc::Action(ClusterKind(engine, rc::Naming::kFlagPair), {.method = method, .args_field = "host_names"});
}

Command HostsGroup(const Engine& engine, HostsVerbs verbs) {
  auto text = [&](const std::string& verb) { return Worded(engine, HostsTexts(), verbs.texts, verb); };
  const std::map<std::string, std::function<Command()>> made = {
      {"list", [&] { return rc::ListLeaf(text("list"), HostsList(engine)); }},
      {"add",
       [&] { return rc::Leaf(std::string("add") + kAllFlags, text("add"), pkg::cmdline::NoArgs(), HostsAdd(engine)); }},
      {"update",
       [&] { return HostsLeaf("update", text("update"), verbs.update ? verbs.update : HostsUpdate(engine)); }},
      {"delete", [&] { return HostsLeaf("delete", text("delete"), HostsDelete(engine)); }},
      {"update-config", [&] { return HostsLeaf("update-config", text("update-config"), HostsUpdateConfig(engine)); }},
  };
  return Command{.use = std::move(verbs.use),
                 .aliases = std::move(verbs.aliases),
                 .short_help = text(""),
                 .sub_commands = Ordered(verbs.order, std::move(verbs.own), made)};
}

Command PartGroup(const Engine& engine, PartVerbs verbs) {
  encoder::MustRegisterFieldTable(verbs.kind.resource, std::move(verbs.table));
  const std::string x = engine.noun + " " + verbs.word;
  const std::string& name = verbs.placeholder;
  std::vector<Command> leaves = {
      rc::Leaf(Several("get", name, kAllFlags), "Show information about the specified " + x,
               pkg::cmdline::MinimumNArgs(1), rc::Get(verbs.kind)),
      rc::ListLeaf(verbs.list_short, rc::List(verbs.kind, OnePage(verbs.word + "s"))),
      rc::Leaf("create " + name + kAllFlags, verbs.create_short, pkg::cmdline::ExactArgs(1),
               rc::InOrder(rc::Create(verbs.kind, std::move(verbs.create)), {"cluster-id", "cluster-name", "async"})),
  };
  for (Command& c : verbs.middle) leaves.push_back(std::move(c));
  leaves.push_back(rc::Leaf(Several("delete", name, kAllFlags), "Delete the specified " + x,
                            pkg::cmdline::MinimumNArgs(1), rc::Delete(verbs.kind)));
  for (Command& c : verbs.last) leaves.push_back(std::move(c));
  return Command{.use = verbs.word,
                 .aliases = {verbs.word + "s"},
                 .short_help = "Manage " + x + "s",
                 .sub_commands = std::move(leaves)};
}

rc::ActionSpec RolesAction(std::string method, std::string database_usage, std::string roles_flag,
                           const rc::WordTable& roles) {
  return {.method = std::move(method),
          .fields = {{.flag = "database", .usage = std::move(database_usage), .path = "permission.database_name"},
                     {.flag = std::move(roles_flag),
                      .type = ValueType::kWords,
                      .usage = "User database access roles, possible values: " + rc::WordNames(roles),
                      .path = "permission.roles",
                      .words = &roles}},
          .every_row = true};
}

rc::Kind BackupKind(const Engine& engine, bool global) {
  return ByID(engine, "BackupService", "backup_id", "Backup", global);
}

Command BackupGroup(const Engine& engine, BackupVerbs verbs) {
  const rc::Kind by_id = BackupKind(engine, true);
  std::vector<encoder::FieldColumn> table = {{"ID", "id"},
                                             {"CREATED AT", "created_at", FieldCell::kTimestamp},
                                             {"SOURCE CLUSTER ID", "source_cluster_id"},
                                             {"STARTED AT", "started_at", FieldCell::kTimestamp}};
  table.insert(table.end(), verbs.more.begin(), verbs.more.end());
  encoder::MustRegisterFieldTable(by_id.resource, std::move(table));
  auto text = [&](const std::string& verb) { return Worded(engine, BackupTexts(), verbs.texts, verb); };
  const std::string id = "<BACKUP-ID>";
  const std::map<std::string, std::function<Command()>> made = {
      {"get",
       [&] {
         return rc::Leaf(Several("get", id, kGlobalFlags), text("get"), pkg::cmdline::MinimumNArgs(1), rc::Get(by_id));
       }},
      {"list",
       [&] {
         rc::ListSpec list = OnePage("backups");
         list.scope = {rc::ScopeSource::kFolder, "folder_id"};
         return rc::ListLeaf(text("list"), rc::List(BackupKind(engine, false), list), kGlobalFlags);
       }},
      // --id and --name come with the command's base and are not read.
      {"delete",
       [&] {
         return rc::Leaf(Several("delete", id, kGlobalFlags), text("delete"), pkg::cmdline::MinimumNArgs(1),
                         rc::Delete(by_id, {.ignored = engine.cluster.description}));
       }},
  };
  return Command{.use = "backup",
                 .aliases = {"backups"},
                 .short_help = text(""),
                 .sub_commands = Ordered(verbs.order, std::move(verbs.own), made)};
}

Command ResourcePresetGroup(const Engine& engine, PresetVerbs verbs) {
  const rc::Kind preset = ByID(engine, "ResourcePresetService", "resource_preset_id", "ResourcePreset", true);
  std::vector<encoder::FieldColumn> table = {{"ID", "id"}, {"ZONE IDS", "zone_ids", FieldCell::kList}};
  if (verbs.cores) table.push_back({"CORES", "cores"});
  table.push_back({"MEMORY", "memory", FieldCell::kSize});
  encoder::MustRegisterFieldTable(preset.resource, std::move(table));
  auto text = [&](const std::string& verb) { return Worded(engine, PresetTexts(), verbs.texts, verb); };
  const std::string id = "<RESOURCE-PRESET-ID>";
  return Command{
      .use = "resource-preset",
      .aliases = {"resource-presets"},
      .short_help = text(""),
      .sub_commands = {
          rc::Leaf(Several("get", id, kGlobalFlags), text("get"), pkg::cmdline::MinimumNArgs(1), rc::Get(preset)),
          rc::ListLeaf(text("list"), rc::List(preset, OnePage("resource_presets")), kGlobalFlags),
      }};
}

}  // namespace cli::public_::mdb::engine
