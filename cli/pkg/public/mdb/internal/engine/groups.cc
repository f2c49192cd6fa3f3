#include "cli/pkg/public/mdb/internal/engine/groups.h"

#include <map>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::engine {

namespace {

namespace rc = resourcecmd;
using encoder::FieldCell;
using framework::Command;
using rc::FieldType;
using rc::kAllFlags;
using rc::kGlobalFlags;

// `text`, or `otherwise` where it is empty.
std::string Or(const std::string& text, std::string otherwise) { return text.empty() ? std::move(otherwise) : text; }

// "get <X> [<X>...]<rest>".
std::string Several(const std::string& verb, const std::string& placeholder, const std::string& rest) {
  return verb + " " + rc::OneWord(placeholder).many + rest;
}

using cmdcommon::kLabelsUsage;

rc::Field Description() { return {.flag = "description", .usage = "Cluster description."}; }
rc::Field Labels() { return {.flag = "labels", .type = FieldType::kStringMap, .usage = kLabelsUsage}; }
rc::Field SecurityGroups(const Engine& engine) {
  return {.flag = "security-group-ids",
          .type = FieldType::kStringList,
          .usage = "A list of security groups for the " + engine.noun + " cluster."};
}
rc::Field DeletionProtection() {
  return {.flag = "deletion-protection",
          .type = FieldType::kBool,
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
                  .type = FieldType::kStringList,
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
                           .type = FieldType::kTimestamp,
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
           .type = FieldType::kByteSize,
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
          .type = FieldType::kTimeOfDay,
          .usage = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS",
          .path = "config_spec.backup_window_start"};
}

rc::Field RetentionRow() {
  return {.flag = "backup-retain-period-days",
          .type = FieldType::kInt64Value,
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
        {.flag = name + "-access", .type = FieldType::kBool, .usage = usage, .path = "config_spec.access." + field});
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

hostspec::HostRows HostKeys(std::vector<properties::Property> more) {
  hostspec::HostRows rows{
      .before = {{.name = "zone-id", .usage = "ID of the availability zone where the host resides."}},
      .after = {{.name = "assign-public-ip",
                 .kind = properties::Kind::kBool,
                 .usage = "Whether the host should get a public IP address on creation."}}};
  rows.after.insert(rows.after.end(), more.begin(), more.end());
  return rows;
}

ObjectSpecRows PerformanceDiagnostics(std::string type, std::string sessions_usage, std::string statements_usage) {
  using properties::Kind;
  return {.flag = "performance-diagnostics",
          .usage = "Performance diagnostics settings",
          .type = std::move(type),
          .path = "config_spec.performance_diagnostics",
          .rows = {{.name = "enabled", .kind = Kind::kBool, .usage = "Enable or disable performance diagnostics"},
                   {.name = "sessions-sampling-interval", .kind = Kind::kInt64, .usage = std::move(sessions_usage)},
                   {.name = "statements-sampling-interval", .kind = Kind::kInt64, .usage = std::move(statements_usage)}}};
}

Command ClusterGroup(const Engine& engine, ClusterVerbs verbs) {
  const rc::Kind& cluster = engine.cluster;
  RegisterClusterTable(engine);
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  const std::string x = engine.noun + " cluster";
  const std::string specified = "the specified " + x;
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  std::vector<Command> leaves;
  leaves.push_back(Command{
      .use = Several("get", the, kGlobalFlags),
      .short_help = "Show information about " + specified,
      .bind_runner = rc::Get(cluster, {.full_usage = verbs.full_usage,
                                       .shorten = [&engine](google::protobuf::Message& c) {
                                         (void)ShortenConfig(engine, c);  // an unknown variant is shown whole
                                       }}),
  });
  leaves.push_back(rc::ListLeaf("List " + x + "s", ClusterList(cluster)));
  leaves.push_back(rc::Leaf(std::string("create <CLUSTER-NAME>") + kAllFlags, "Create " + x, 1, Create(engine)));
  leaves.push_back(
      rc::Leaf(std::string("restore") + kAllFlags, "Restore " + x, pkg::cmdline::NoArgs(), Restore(engine)));
  leaves.push_back(rc::Leaf(
      one("start-failover", ""), "Start manual failover for " + specified, 1,
      rc::InOrder(rc::Action(cluster,
                             {.method = "StartFailover",
                              .fields = {{.flag = "host", .usage = verbs.failover_host_usage, .path = "host_name"}},
                              .response = cluster.resource}),
                  {"id", "name", "async"})));
  if (verbs.reschedule_maintenance) {
    leaves.push_back(
        rc::Leaf(one("reschedule-maintenance", kAllFlags), "Reschedule currently planned maintenance operation.", 1,
                 RescheduleMaintenance(engine,
                                       "New timestamp of currently maintenance operation when selected SPECIFIC_TIME "
                                       "reschedule type. Format: RFC-3339, HH:MM:SS, or a moment of time relative to "
                                       "the current time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or "
                                       "'3h30m ago'.")));
  }
  leaves.push_back(rc::Leaf(one("update", kAllFlags), "Update " + specified, 1, Update(engine)));
  leaves.push_back(
      rc::Leaf(one("update-config", kAllFlags), "Update " + specified + " config", 1, UpdateConfig(engine)));
  leaves.push_back(rc::Leaf(one("add-labels", std::string(" --labels KEY=VALUE[,KEY=VALUE...]") + kAllFlags),
                            "Add labels to " + x, 1, rc::Labels(cluster, true)));
  leaves.push_back(rc::Leaf(one("remove-labels", std::string(" --labels KEY,[KEY...]") + kAllFlags),
                            "Remove labels from " + x, 1, rc::Labels(cluster, false)));
  leaves.push_back(Command{.use = Several("delete", the, kGlobalFlags),
                           .short_help = "Delete " + specified,
                           .bind_runner = rc::Delete(cluster)});
  leaves.push_back(rc::Leaf(one("backup", kGlobalFlags), "Create a backup for " + specified, 1,
                            rc::Action(cluster, {.method = "Backup"})));
  leaves.push_back(rc::Leaf(
      one("list-backups", kGlobalFlags), "List available backups for " + specified, 1,
      rc::ListItems(cluster, {.method = "ListBackups", .items_field = "backups", .paging = rc::Paging::kOnePage})));
  if (verbs.list_logs) {
    leaves.push_back(rc::Leaf(one("list-logs", kAllFlags), "Retrieves logs for " + specified, 1, ListLogs(engine)));
  }
  leaves.push_back(rc::Leaf(one("list-operations", kAllFlags), "List operations for " + specified, 1,
                            rc::ListOperations(cluster, "", rc::Paging::kOnePage)));
  if (verbs.move) {
    leaves.push_back(rc::Leaf(one("move", kAllFlags), "Move " + specified + " into the folder", 1,
                              rc::InOrder(rc::Move(cluster), {"id", "name", "async"})));
  }
  leaves.push_back(rc::Leaf(
      one("start", kAllFlags), "Start " + specified, 1,
      rc::Action(cluster, {.method = "Start", .response = cluster.resource, .extras = std::move(verbs.start_extras)})));
  leaves.push_back(rc::Leaf(one("stop", kAllFlags), "Stop " + specified, 1,
                            rc::Action(cluster, {.method = "Stop", .response = cluster.resource})));
  return Command{.use = "cluster",
                 .aliases = {"clusters"},
                 .short_help = "Manage " + x + "s",
                 .sub_commands = std::move(leaves)};
}

Command HostsGroup(const Engine& engine, HostsVerbs verbs) {
  const std::string hosts = " <HOST-NAME> [<HOST-NAME>...]" + std::string(kAllFlags);
  std::vector<Command> leaves;
  leaves.push_back(rc::ListLeaf("List hosts for the specified " + engine.noun + " cluster", HostsList(engine)));
  if (verbs.add_and_delete) {
    leaves.push_back(rc::Leaf(std::string("add") + kAllFlags,
                              "Create new hosts for the cluster in the specified availability zones",
                              pkg::cmdline::NoArgs(), HostsAdd(engine)));
  }
  leaves.push_back(
      rc::Leaf("update" + hosts, "Update the specified hosts", pkg::cmdline::MinimumNArgs(1), HostsUpdate(engine)));
  if (verbs.add_and_delete) {
    leaves.push_back(
        rc::Leaf("delete" + hosts, "Delete the specified hosts", pkg::cmdline::MinimumNArgs(1), HostsDelete(engine)));
  }
  if (verbs.update_config) {
    leaves.push_back(rc::Leaf("update-config" + hosts, "Updates " + engine.noun + " config for the specified hosts",
                              pkg::cmdline::MinimumNArgs(1), HostsUpdateConfig(engine)));
  }
  return Command{.use = std::move(verbs.use),
                 .aliases = std::move(verbs.aliases),
                 .short_help = "Manage " + engine.noun + " cluster hosts",
                 .sub_commands = std::move(leaves)};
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
                      .type = FieldType::kWords,
                      .usage = "User database access roles, possible values: " + rc::WordNames(roles),
                      .path = "permission.roles",
                      .words = &roles}},
          .every_row = true};
}

Command BackupGroup(const Engine& engine, BackupVerbs verbs) {
  const rc::Kind by_id = ByID(engine, "BackupService", "backup_id", "Backup", true);
  const rc::Kind in_folder = ByID(engine, "BackupService", "backup_id", "Backup", false);
  std::vector<encoder::FieldColumn> table = {{"ID", "id"},
                                             {"CREATED AT", "created_at", FieldCell::kTimestamp},
                                             {"SOURCE CLUSTER ID", "source_cluster_id"},
                                             {"STARTED AT", "started_at", FieldCell::kTimestamp}};
  if (verbs.databases) table.push_back({"DATABASES", "databases", FieldCell::kBracketed});
  encoder::MustRegisterFieldTable(by_id.resource, std::move(table));
  const std::string id = "<BACKUP-ID>";
  const std::string x = engine.noun + " backup";
  rc::ListSpec list = OnePage("backups");
  list.scope = {rc::ScopeSource::kFolder, "folder_id"};
  std::vector<Command> leaves = {
      rc::Leaf(Several("get", id, kGlobalFlags), "Show information about the specified " + x,
               pkg::cmdline::MinimumNArgs(1), rc::Get(by_id)),
      rc::ListLeaf("List available backups", rc::List(in_folder, list), kGlobalFlags),
  };
  if (verbs.remove) {
    // --id and --name come with the command's base and are not read.
    leaves.push_back(rc::Leaf(Several("delete", id, kGlobalFlags), "Delete the specified " + x,
                              pkg::cmdline::MinimumNArgs(1),
                              rc::Delete(by_id, {.ignored = engine.cluster.description})));
  }
  return Command{.use = "backup",
                 .aliases = {"backups"},
                 .short_help = Or(verbs.short_help, "Manage " + x + "s"),
                 .sub_commands = leaves};
}

Command ResourcePresetGroup(const Engine& engine) {
  const rc::Kind preset = ByID(engine, "ResourcePresetService", "resource_preset_id", "ResourcePreset", true);
  std::vector<encoder::FieldColumn> table = {{"ID", "id"}, {"ZONE IDS", "zone_ids", FieldCell::kList}};
  if (engine.presets.cores) table.push_back({"CORES", "cores"});
  table.push_back({"MEMORY", "memory", FieldCell::kSize});
  encoder::MustRegisterFieldTable(preset.resource, std::move(table));
  const std::string id = "<RESOURCE-PRESET-ID>";
  const std::string x = engine.noun + " resource preset";
  const Presets& texts = engine.presets;
  return Command{
      .use = "resource-preset",
      .aliases = {"resource-presets"},
      .short_help = Or(texts.short_help, "Manage " + x + "s"),
      .sub_commands = {
          rc::Leaf(Several("get", id, kGlobalFlags), Or(texts.get_short, "Show information about the specified " + x),
                   pkg::cmdline::MinimumNArgs(1), rc::Get(preset)),
          rc::ListLeaf(Or(texts.list_short, "List available " + x + "s."),
                       rc::List(preset, OnePage("resource_presets")), kGlobalFlags),
      }};
}

}  // namespace cli::public_::mdb::engine
