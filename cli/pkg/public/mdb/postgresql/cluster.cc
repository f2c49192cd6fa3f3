// The cluster commands of the group.
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using rc::Field;
using rc::FieldType;

// Shared by create and restore, through After, and by update, so a change of wording here shows in
// the help of all three. The add-labels and remove-labels commands don't read it; rc::Labels
// builds those.
constexpr char kLabelsUsage[] =
    "A list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', both with the "
    "value 'baz', use '--labels foo=baz,bar=baz'.";
// Used by After and again by Update, which writes its own row for the same flag. The text is
// shared but the rows aren't, so a new type for --security-group-ids has to be set in both places.
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the PostgreSQL cluster.";
// Shared between After and Update in the same way as the security group text.
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";

// The rows create and restore end with; restore's own --folder-id comes
// after the labels.
std::vector<Field> After(bool folder) {
  // Rows are appended in the order they should stand. After(false) gives labels,
  // security-group-ids, deletion-protection, host-group-ids; After(true) gives the same four with
  // folder-id in second place, five in all.
  std::vector<Field> rows = {{.flag = "labels", .type = FieldType::kStringMap, .usage = kLabelsUsage}};
  // Only Restore asks for this row. Create passes false and sets .folder = true in its own options
  // instead, so the folder is requested once by each command, by different routes.
  if (folder) rows.push_back({.flag = "folder-id", .usage = "Set the ID of the folder to use."});
  rows.push_back({.flag = "security-group-ids", .type = FieldType::kStringList, .usage = kSecurityGroupsUsage});
  rows.push_back({.flag = "deletion-protection", .type = FieldType::kBool, .usage = kDeletionProtectionUsage});
  // Host groups can be given only when a cluster is made: Update lists its rows by hand and has no
  // --host-group-ids.
  rows.push_back({.flag = "host-group-ids",
                  .type = FieldType::kStringList,
                  .usage = "A list of host groups to place VMs of cluster on."});
  return rows;
}

// Returns a fresh row on each call, which lets Create, Restore and Update each place it where they
// want while the flag name and help text stay the same.
Field Description() { return {.flag = "description", .usage = "Cluster description."}; }

// Sets name_arg, which goes with the <CLUSTER-NAME> placeholder and the MaximumNArgs(1) check of
// the create command below. Description comes before the shared rows, and users_and_databases is
// switched on here but not in Restore.
std::shared_ptr<framework::BindRunner> Create(const engine::Engine& pg) {
  return engine::ClusterCreate(pg, {.method = "Create",
                                    .name_arg = true,
                                    .before = {Description()},
                                    .after = After(false),
                                    .users_and_databases = true,
                                    .folder = true});
}

// Works through the same builder as Create, with another method name and more leading rows. The
// restore command is declared with NoArgs, so the new cluster's name comes from the --name row and
// name_arg stays unset; changing one of these means changing the other.
std::shared_ptr<framework::BindRunner> Restore(const engine::Engine& pg) {
  return engine::ClusterCreate(
      pg, {.method = "Restore",
           .before = {{.flag = "backup-id", .usage = "ID of the backup to create a cluster from."},
                      {.flag = "time",
                       .type = FieldType::kTimestamp,
                       .usage = "Timestamp in RFC3339 of the moment to which the PostgreSQL cluster should be "
                                "restored."},
                      {.flag = "name", .usage = "Cluster name."},
                      Description()},
           .after = After(true)});
}

// --new-name carries a path because the flag and the field it stands for, name, are spelled
// differently. The other rows leave path unset. The list is separate from After, so a row added
// there doesn't reach update.
std::shared_ptr<framework::BindRunner> Update(const engine::Engine& pg) {
  return engine::ClusterUpdate(
      pg, {{.flag = "new-name", .usage = "New name for the cluster", .path = "name"},
           Description(),
           {.flag = "labels", .type = FieldType::kStringMap, .usage = kLabelsUsage},
           {.flag = "security-group-ids", .type = FieldType::kStringList, .usage = kSecurityGroupsUsage},
           {.flag = "deletion-protection", .type = FieldType::kBool, .usage = kDeletionProtectionUsage}});
}

}  // namespace

// Builds the whole cluster command tree in one expression. Each leaf joins a usage string, an
// argument check and a runner; the runners come from rc when the generic resource behaviour is
// enough, and from engine when they need more of the PostgreSQL row than its cluster kind.
framework::Command ClusterCMD() {
  // Refers to a static object that is never destroyed. The lambda given to get captures pg by
  // reference and runs after this function has returned, so a local copy of the engine here would
  // leave it dangling.
  const engine::Engine& pg = PostgreSQLEngine();
  // A reference into the same long-lived engine row, passed to the rc builders, which need only
  // the cluster kind.
  const rc::Kind& cluster = pg.cluster;
  // Called for its side effect, before the runners are built, and again on each call of
  // ClusterCMD.
  engine::RegisterClusterTable(pg);
  // A std::string and not a char array, because expressions such as "get " + the would not compile
  // with two literals.
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  // Makes the usage line of a command that works on one cluster: one("stop", flags) gives "stop
  // <CLUSTER-NAME>|<CLUSTER-ID> [Flags...] [Global Flags...]". Nothing is put between the
  // placeholder and rest, so rest must be empty or start with a space. Capturing by reference is
  // fine because the lambda is used only while the tree below is being built.
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  // Starts with a space since it is appended directly to a verb or placeholder, as in "list" +
  // flags.
  const std::string flags = " [Flags...] [Global Flags...]";
  // The get and delete leaves set no argument check and repeat the placeholder, as they take
  // several clusters. Leaves for one cluster use MaximumNArgs(1), which also lets a call with no
  // positional argument through. For get, the result of ShortenConfig is dropped, so a failure
  // there doesn't stop the command. StartFailover, Start and Stop name cluster.resource as their
  // response, while Backup leaves it unset. Both label commands share rc::Labels, with true to add
  // and false to remove.
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage PostgreSQL clusters",
      .sub_commands =
          {
              Command{
                  .use = "get " + the + " [" + the + "...] [Global Flags...]",
                  .short_help = "Show information about the specified PostgreSQL cluster",
                  .bind_runner =
                      rc::Get(cluster,
                              {.full_usage = "Also show default and effective postgresql configs.",
                               .shorten = [&pg](google::protobuf::Message& c) { (void)engine::ShortenConfig(pg, c); }}),
              },
              Command{
                  .use = "list" + flags,
                  .short_help = "List PostgreSQL clusters",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(cluster, {.items_field = "clusters",
                                                    .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                    .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = "create <CLUSTER-NAME>" + flags,
                  .short_help = "Create PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = Create(pg),
              },
              Command{
                  .use = "restore" + flags,
                  .short_help = "Restore PostgreSQL cluster",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = Restore(pg),
              },
              Command{
                  .use = one("start-failover", ""),
                  .short_help = "Start manual failover for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Action(
                      cluster, {.method = "StartFailover",
                                .fields = {{.flag = "host",
                                            .usage = "Hostname of replica to promote. If omitted replica will be "
                                                     "chosen automatically",
                                            .path = "host_name"}},
                                .response = cluster.resource,
                                .async_at = rc::AsyncAt::kAfterArg}),
              },
              Command{
                  .use = one("reschedule-maintenance", flags),
                  .short_help = "Reschedule currently planned maintenance operation.",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = engine::RescheduleMaintenance(
                      pg, "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule "
                          "type. Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\n"
                          "Examples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'."),
              },
              Command{
                  .use = one("update", flags),
                  .short_help = "Update the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = Update(pg),
              },
              Command{
                  .use = one("update-config", flags),
                  .short_help = "Update the specified PostgreSQL cluster config",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = engine::UpdateConfig(pg),
              },
              Command{
                  .use = one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags),
                  .short_help = "Add labels to PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(cluster, true),
              },
              Command{
                  .use = one("remove-labels", " --labels KEY,[KEY...]" + flags),
                  .short_help = "Remove labels from PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(cluster, false),
              },
              Command{
                  .use = "delete " + the + " [" + the + "...] [Global Flags...]",
                  .short_help = "Delete the specified PostgreSQL cluster",
                  .bind_runner = rc::Delete(cluster),
              },
              Command{
                  .use = one("backup", " [Global Flags...]"),
                  .short_help = "Create a backup for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Action(cluster, {.method = "Backup"}),
              },
              Command{
                  .use = one("list-backups", " [Global Flags...]"),
                  .short_help = "List available backups for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListItems(
                      cluster, {.method = "ListBackups", .items_field = "backups", .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = one("list-logs", flags),
                  .short_help = "Retrieves logs for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = engine::ListLogs(pg),
              },
              Command{
                  .use = one("list-operations", flags),
                  .short_help = "List operations for the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(cluster, "", rc::Paging::kOnePage),
              },
              Command{
                  .use = one("move", flags),
                  .short_help = "Move the specified PostgreSQL cluster into the folder",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Move(cluster),
              },
              Command{
                  .use = one("start", flags),
                  .short_help = "Start the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Action(cluster, {.method = "Start", .response = cluster.resource}),
              },
              Command{
                  .use = one("stop", flags),
                  .short_help = "Stop the specified PostgreSQL cluster",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Action(cluster, {.method = "Stop", .response = cluster.resource}),
              },
          },
  };
}

}  // namespace cli::public_::mdb::postgresql
