// The database, user, backup and resource-preset subgroups.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"

namespace cli::public_::mdb::postgresql {

namespace {

#define PG "zarvok.cloud.mdb.postgresql.v1."

namespace rc = resourcecmd;
using encoder::FieldCell;
using framework::Command;
using rc::Field;
using rc::FieldType;

constexpr char kFlags[] = " [Flags...] [Global Flags...]";

rc::Kind PartOfCluster(const std::string& service, const std::string& name_field, const std::string& resource) {
  return engine::PartOfCluster(PG, ClusterDescription(), service, name_field, resource);
}

rc::Kind ByID(const std::string& service, const std::string& id_field, const std::string& resource, bool global) {
  return engine::ByID(PG, service, id_field, resource, global);
}

using engine::OnePage;
using engine::Verb;

}  // namespace

framework::Command DatabaseCMD() {
  const rc::Kind db = PartOfCluster("DatabaseService", "database_name", "Database");
  encoder::MustRegisterFieldTable(db.resource, {{"NAME", "name"},
                                                {"CLUSTER ID", "cluster_id"},
                                                {"OWNER", "owner"},
                                                {"LC COLLATE", "lc_collate"},
                                                {"LC TYPE", "lc_ctype"},
                                                {"EXTENSIONS", "extensions", FieldCell::kPairs},
                                                {"TEMPLATE DATABASE", "template_db"}});
  const std::string name = "<DATABASE_NAME>";
  return Command{
      .use = "database",
      .aliases = {"databases"},
      .short_help = "Manage PostgreSQL databases",
      .sub_commands = {
          Verb("get " + name + " [" + name + "...]" + kFlags,
               "Show information about the specified PostgreSQL database", pkg::cmdline::MinimumNArgs(1), rc::Get(db)),
          Verb(std::string("list") + kFlags, "List PostgreSQL databases", pkg::cmdline::NoArgs(),
               rc::List(db, OnePage("databases"))),
          Verb("create " + name + kFlags, "Create PostgreSQL database", pkg::cmdline::ExactArgs(1),
               rc::Create(db, {.fields = {{.flag = "owner",
                                           .usage = "Name of the user assigned as the owner of the database.",
                                           .path = "database_spec.owner"},
                                          {.flag = "lc-collate",
                                           .usage = "Locale property for database to be created.",
                                           .path = "database_spec.lc_collate"},
                                          {.flag = "lc-type",
                                           .usage = "Locale property for database to be created.",
                                           .path = "database_spec.lc_ctype"},
                                          {.flag = "extensions",
                                           .type = FieldType::kSortedPairs,
                                           .usage = "A list of extensions NAME=VERSION pairs to add.",
                                           .path = "database_spec.extensions"},
                                          {.flag = "template-db",
                                           .usage = "Name of the PostgreSQL database template.",
                                           .path = "database_spec.template_db"}},
                               .arg_path = "database_spec.name",
                               .async_at = rc::AsyncAt::kAfterArg})),
          Verb("update " + name + kFlags, "Update the specified PostgreSQL database", pkg::cmdline::ExactArgs(1),
               rc::Update(db, {.fields = {{.flag = "extensions",
                                           .type = FieldType::kSortedPairs,
                                           .usage = "A list of extensions NAME=VERSION pairs to update."}},
                               .async_at = rc::AsyncAt::kAfterArg,
                               .any_response = true})),
          Verb("delete " + name + " [" + name + "...]" + kFlags, "Delete the specified PostgreSQL database",
               pkg::cmdline::MinimumNArgs(1), rc::Delete(db)),
      }};
}

framework::Command UserCMD() {
  const rc::Kind user = PartOfCluster("UserService", "user_name", "User");
  encoder::MustRegisterFieldTable(
      user.resource,
      {{"NAME", "name"}, {"PERMISSIONS", "permissions", FieldCell::kList}, {"CONN LIMIT", "conn_limit"}});
  const std::string name = "<USER-NAME>";
  // The flags create and update share; `spec` is create's prefix.
  auto fields = [](const std::string& spec, bool create) {
    std::vector<Field> rows = {
        {.flag = "password", .usage = "Password of the PostgreSQL user.", .path = spec + "password", .secret = true},
        {.flag = "conn-limit",
         .type = create ? FieldType::kInt64Value : FieldType::kInt64,
         .usage = "Number of connections available to the user.",
         .path = spec + "conn_limit"},
        {.flag = "permissions",
         .type = FieldType::kItemList,
         .usage = "Names of the databases that the permission grants access to.",
         .path = spec + "permissions"},
        {.flag = "login",
         .type = FieldType::kBoolValue,
         .usage = create ? "Indicates whether the user can login. Defaults to true."
                         : "Indicates whether the user can login.",
         .path = spec + "login",
         .def = create ? "true" : "false"},
        {.flag = "grants",
         .type = FieldType::kStringList,
         .usage = "Roles granted to the user.",
         .path = spec + "grants"},
    };
    for (Field& f : properties::Fields(UserSettingsRows(), spec + "settings.")) rows.push_back(std::move(f));
    return rows;
  };
  constexpr char kDatabaseUsage[] = "Name of the database that the permission grants access to.";
  return Command{
      .use = "user",
      .aliases = {"users"},
      .short_help = "Manage PostgreSQL users",
      .sub_commands = {
          Verb("get " + name + " [" + name + "...]" + kFlags, "Show information about the specified PostgreSQL user",
               pkg::cmdline::MinimumNArgs(1), rc::Get(user)),
          Verb(std::string("list") + kFlags, "List users for the specified PostgreSQL cluster", pkg::cmdline::NoArgs(),
               rc::List(user, OnePage("users"))),
          Verb("create " + name + kFlags, "Create a PostgreSQL user", pkg::cmdline::ExactArgs(1),
               rc::Create(user, {.fields = fields("user_spec.", true),
                                 .arg_path = "user_spec.name",
                                 .async_at = rc::AsyncAt::kAfterArg})),
          Verb("update " + name + kFlags, "Update the specified PostgreSQL user", pkg::cmdline::ExactArgs(1),
               rc::Update(user,
                          {.fields = fields("", false), .async_at = rc::AsyncAt::kAfterArg, .any_response = true})),
          Verb("delete " + name + " [" + name + "...]" + kFlags, "Delete the specified PostgreSQL user",
               pkg::cmdline::MinimumNArgs(1), rc::Delete(user)),
          Verb("grant-permission " + name + kFlags, "Grant permission to the specified PostgreSQL user",
               pkg::cmdline::ExactArgs(1),
               rc::Action(
                   user, {.method = "GrantPermission",
                          .fields = {{.flag = "database", .usage = kDatabaseUsage, .path = "permission.database_name"}},
                          .async_at = rc::AsyncAt::kAfterArg,
                          .every_row = true})),
          Verb("revoke-permission " + name + kFlags, "Revoke permission from the specified PostgreSQL user",
               pkg::cmdline::ExactArgs(1),
               rc::Action(user, {.method = "RevokePermission",
                                 .fields = {{.flag = "database", .usage = kDatabaseUsage, .path = "database_name"}},
                                 .async_at = rc::AsyncAt::kAfterArg})),
      }};
}

framework::Command BackupCMD() {
  const rc::Kind by_id = ByID("BackupService", "backup_id", "Backup", true);
  const rc::Kind in_folder = ByID("BackupService", "backup_id", "Backup", false);
  engine::RegisterBackupTable(by_id.resource);
  const std::string id = "<BACKUP-ID>";
  rc::ListSpec list = OnePage("backups");
  list.scope = {rc::ScopeSource::kFolder, "folder_id"};
  return Command{
      .use = "backup",
      .aliases = {"backups"},
      .short_help = "Manage PostgreSQL backups",
      .sub_commands = {
          Verb("get " + id + " [" + id + "...] [Global Flags...]",
               "Show information about the specified PostgreSQL backup", pkg::cmdline::MinimumNArgs(1), rc::Get(by_id)),
          Verb("list [Global Flags...]", "List available backups", pkg::cmdline::NoArgs(), rc::List(in_folder, list)),
          // --id and --name come with the command's base and are not read.
          Verb("delete " + id + " [" + id + "...] [Global Flags...]", "Delete the specified PostgreSQL backup",
               pkg::cmdline::MinimumNArgs(1), rc::Delete(by_id, {.ignored = &ClusterDescription()})),
      }};
}

framework::Command ResourcePresetCMD() {
  const rc::Kind preset = ByID("ResourcePresetService", "resource_preset_id", "ResourcePreset", true);
  encoder::MustRegisterFieldTable(preset.resource, {{"ID", "id"},
                                                    {"ZONE IDS", "zone_ids", FieldCell::kList},
                                                    {"CORES", "cores"},
                                                    {"MEMORY", "memory", FieldCell::kSize}});
  const std::string id = "<RESOURCE-PRESET-ID>";
  return Command{.use = "resource-preset",
                 .aliases = {"resource-presets"},
                 .short_help = "Manage PostgreSQL resource presets",
                 .sub_commands = {
                     Verb("get " + id + " [" + id + "...] [Global Flags...]",
                          "Show information about the specified PostgreSQL resource preset",
                          pkg::cmdline::MinimumNArgs(1), rc::Get(preset)),
                     Verb("list [Global Flags...]", "List available PostgreSQL resource presets.",
                          pkg::cmdline::NoArgs(), rc::List(preset, OnePage("resource_presets"))),
                 }};
}

#undef PG

}  // namespace cli::public_::mdb::postgresql
