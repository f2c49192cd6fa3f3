/*
 * Defines the managed-sqlserver command tree, mostly as data for the shared engine.
 * SQLServerEngine holds one description of the service: its type names, its flag rows, and how a
 * cluster is named and found. CMD passes that description to the engine's group builders and adds
 * the database and user commands beside them. The create and update rows are built by small
 * helpers, so the two share the backup window and secondary connection flags.
 */
#include "cli/pkg/public/mdb/sqlserver/sqlserver.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/internal/payment/payment.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::sqlserver {

framework::Command DatabaseCMD();
framework::Command UserCMD();
const engine::Engine& SQLServerEngine();

namespace {

// Ends in a dot and joins with the literal after it, so SQ "Host" is one full type name.
#define SQ "zarvok.cloud.mdb.sqlserver.v1."

// Built on the first call and never deleted, so the reference stays valid until the process ends.
// The engine stores its address and depends on that.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "SQLServer cluster name.", "SQLServer cluster id.", sdk::sdkresolvers::SQLServerClusterResolver,
          resolver::SQLServerClusterArgResolver));
  return *kDesc;
}

// Full value names, as typed in any case.
Field SecondaryConnections() {
  // Shared by the create and update rows, so the flag and its path are the same in both.
  return {.flag = "secondary-connections",
          .type = ValueType::kEnum,
          .usage = "Secondary replicas connection mode",
          .path = "config_spec.secondary_connections"};
}

std::vector<Field> CreateConfig() {
  // The version row comes first and appears in this list only; the update rows leave it out.
  std::vector<Field> rows = {{.flag = "sqlserver-version",
                              .usage = "Version of SQLServer used in the cluster. Values: 2016sp2std, 2016sp2ent, "
                                       "2017std, 2017ent, 2019std, 2019ent",
                              .path = "config_spec.version"}};
  // The loop keeps the returned vector alive while it runs, so its rows can be moved out instead
  // of copied.
  for (Field& f : engine::ResourceRows("s2.small")) rows.push_back(std::move(f));
  rows.push_back(engine::BackupWindowRow());
  rows.push_back(SecondaryConnections());
  return rows;
}

std::vector<Field> UpdateConfig() {
  // Called without a preset here, whereas the create rows pass "s2.small".
  std::vector<Field> rows = engine::ResourceRows();
  rows.push_back(engine::BackupWindowRow());
  rows.push_back(SecondaryConnections());
  return rows;
}

}  // namespace

const engine::Engine& SQLServerEngine() {
  // Made once, on first use, and kept for the life of the process; C++ guarantees that the first
  // call runs the initializer just once, even with several threads. CreateConfig and UpdateConfig
  // therefore run a single time, and later calls return the same object. The designated fields
  // must stay in the order the structs declare them.
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "SQLServer",
      .cluster = {.description = &ClusterDescription(),
                  .service = SQ "ClusterService",
                  .id_field = "cluster_id",
                  .resource = SQ "Cluster"},
      .settings = {.oneof = "sqlserver_config"},
      .unsupported_version = "Unsupported SQLServer version",
      .set_usage = "Set SQLServer cluster parameters. Can be used multiple times.",
      .hosts = {.type = SQ "Host",
                .table = engine::HostTable(),
                .spec = engine::HostKeys(),
                .update_flags = {{.flag = "assign-public-ip",
                                  .type = ValueType::kBool,
                                  .usage = "Whether the host should get a public IP address."}}},
      .write = {.restore_in_profile_folder = true,
                .tail = {{.flag = "service-account-id", .usage = "Service account id to assign to cluster hosts."}},
                .host_usage = "Individual configurations for hosts that should be created for the SQLServer cluster.",
                .user_usage = "Descriptions of database users to be created in the SQLServer cluster.",
                .user_rows = {{.flag = "name", .usage = "Name of the SQLServer user."},
                              {.flag = "password", .usage = "Password of the SQLServer user.", .secret = true}},
                .database_usage = "Descriptions of databases to be created in the SQLServer cluster.",
                .database_rows = {{.flag = "name", .usage = "Name of the SQLServer database."}},
                .create_config = CreateConfig(),
                .always = {"config_spec.resources"},
                .update_config = UpdateConfig(),
                .paid = true},
  };
  return *kEngine;
}

#undef SQ

// Returns a plain description of the command. The subcommands sit behind a function, so neither
// they nor the engine are built by this call.
framework::Command CMD() {
  return framework::Command{
      .use = "managed-sqlserver",
      .aliases = {"sqlserver"},
      .short_help = "Manage SQLServer clusters, databases, backups and users.",
      .make_sub_commands =
          [] {
            // A reference is enough: the engine is never destroyed, so it outlives the commands
            // built from it.
            const engine::Engine& sq = SQLServerEngine();
            return std::vector<framework::Command>{
                engine::ClusterGroup(
                    sq, {.order = {"get", "list", "create", "restore", "start-failover", "update", "update-config",
                                   "add-labels", "remove-labels", "delete", "backup", "list-backups", "list-operations",
                                   "start", "stop"},
                         .full_usage = "Also show default and effective sqlserver configs.",
                         .failover = {.flag = "host", .usage = "Hostname of replica to promote", .path = "host_name"},
                         .start_extras = {std::make_shared<payment::Confirmation>()}}),
                engine::HostsGroup(sq, {.use = "host", .aliases = {"hosts"}, .order = {"list", "update"}}),
                DatabaseCMD(),
                UserCMD(),
                engine::BackupGroup(sq, {.more = {{"DATABASES", "databases", encoder::FieldCell::kBracketed}}}),
                engine::ResourcePresetGroup(sq),
            };
          },
  };
}

}  // namespace cli::public_::mdb::sqlserver
