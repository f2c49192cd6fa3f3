// The zvdb command tree: databases, storage types, resource presets and
// backups.
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/zvdb/database.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::zvdb {

namespace {

namespace rc = resourcecmd;
using encoder::FieldCell;
using framework::Command;
using rc::ValueType;

// A macro and not a constant, because the kinds below also join it to a neighbouring literal, as
// in ZV "Database", which gives zarvok.cloud.zvdb.v1.Database. It is undefined again at the end of
// the file.
#define ZV "zarvok.cloud.zvdb.v1."

// Starts with a space, so it is appended straight to a usage line. Being a char array, it can't be
// added to a bare literal: one side has to be a std::string, hence the std::string("list")
// wrappers.
constexpr char kFlags[] = " [Flags...] [Global Flags...]";

// A kind named by id alone and used as typed: no lookup.
resolver::Description IdOnly(const std::string& kind, std::string id_usage) {
  return resolver::Description{.Args = resolver::SimpleArgNames(kind), .IDDescription = std::move(id_usage)};
}
// Built on the first call and not freed, so its address stays valid until the process ends. That
// matters because rc::Kind stores a pointer to the description and not a copy; the other
// description functions keep to the same pattern.
const resolver::Description& BackupDescription() {
  static const auto* const kDesc = new resolver::Description(IdOnly("backup", "backup id."));
  return *kDesc;
}
const resolver::Description& ResourcePresetDescription() {
  static const auto* const kDesc = new resolver::Description(IdOnly("resource-preset", "resource preset id."));
  return *kDesc;
}
const resolver::Description& StorageTypeDescription() {
  static const auto* const kDesc = new resolver::Description(IdOnly("storage-type", "storage type id."));
  return *kDesc;
}

// Adds the package prefix to the service and resource names: "BackupService" becomes
// zarvok.cloud.zvdb.v1.BackupService. The kind keeps the address of desc, so a temporary must not
// be passed. Storage types and resource presets pass true for global; backups pass false, as they
// are listed by folder.
rc::Kind IdKind(const resolver::Description& desc, const std::string& service, const std::string& id_field,
                const std::string& resource, bool global) {
  return rc::Kind{.description = &desc,
                  .service = ZV + service,
                  .id_field = id_field,
                  .resource = ZV + resource,
                  .naming = rc::Naming::kIdOnly,
                  .global = global};
}

Command DatabaseCMD() {
  // Leaves naming at its default, unlike the kinds made by IdKind, since a database can be given
  // by name as well as by id and its description brings the resolvers for that.
  const rc::Kind db{.description = &DatabaseDescription(),
                    .service = ZV "DatabaseService",
                    .id_field = "database_id",
                    .resource = ZV "Database"};
  // Registered under the full message name, the same string that Backup and Restore give as their
  // response, so the key and those two must change together.
  encoder::MustRegisterFieldTable(db.resource, {{"ID", "id"},
                                                {"NAME", "name"},
                                                {"DESCRIPTION", "description"},
                                                {"ENDPOINT", "endpoint"},
                                                {"CREATED AT", "created_at", FieldCell::kTimestamp},
                                                {"STATUS", "status"}});
  // Placeholder text for the usage lines only; nothing is parsed from it. The longer form already
  // ends in the global flags, so kFlags is not added to it.
  const std::string the = "<DATABASE-NAME>|<DATABASE-ID>";
  const std::string several = the + " [" + the + "...] [Global Flags...]";
  // Lets zero arguments through as well as one, so a missing name is not caught by this check. The
  // commands that take several databases (get, stop, start, delete) set no limit at all.
  const auto one = pkg::cmdline::MaximumNArgs(1);
  // The commands share one kind and differ in the runner made from it. For backup, each field row
  // ties a flag to a nested path of the request, so --ttl fills
  // backup_settings.backup_time_to_live, with 48h when it is not given. The last argument of
  // rc::Labels is what separates adding labels from removing them.
  std::vector<Command> commands = {
      Command{.use = "get " + several,
              .short_help = "Get information about the specified ZVDB database.",
              .bind_runner = rc::Get(db)},
      rc::Leaf(std::string("list") + kFlags, "List ZVDB databases in a folder.", pkg::cmdline::NoArgs(),
               rc::List(db, {.items_field = "databases",
                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                             .paging = rc::Paging::kOnePage})),
      rc::Leaf(std::string("create <DATABASE-NAME>") + kFlags, "Create ZVDB database.", one, DatabaseCreate()),
      rc::Leaf("move " + the + " --destination-folder-id VALUE [Global Flags...]",
               "Move ZVDB database to another folder.", one, rc::Move(db, {.any_response = true})),
      rc::Leaf("backup  " + the + kFlags, "Backup ZVDB database.", one,
               rc::Action(db, {.method = "Backup",
                               .fields = {{.flag = "source",
                                           .type = ValueType::kStringPerUse,
                                           .usage = "Adds source path to backup.",
                                           .path = "backup_settings.source_paths"},
                                          {.flag = "exclude",
                                           .type = ValueType::kStringPerUse,
                                           .usage = "Add path to exclude from backup.",
                                           .path = "backup_settings.source_paths_to_exclude"},
                                          {.flag = "ttl",
                                           .type = ValueType::kDuration,
                                           .usage = "Specify backup time to live",
                                           .path = "backup_settings.backup_time_to_live",
                                           .def = "48h"}},
                               .response = db.resource})),
      rc::Leaf("restore " + the + kFlags, "Restore backup.", one,
               rc::Action(db, {.method = "Restore",
                               .fields = {{.flag = "backup-id", .usage = "ID of backup to restore."},
                                          {.flag = "target-path", .usage = "Specify restore target path."}},
                               .response = db.resource})),
      rc::Leaf("update " + the + kFlags, "Update the specified ZVDB database.", one, DatabaseUpdate()),
      Command{.use = "stop " + several,
              .short_help = "Stop the specified ZVDB database.",
              .bind_runner = rc::ActionEach(db, {.method = "Stop", .progress = "stopping"})},
      Command{.use = "start " + several,
              .short_help = "Start the specified ZVDB database.",
              .bind_runner = rc::ActionEach(db, {.method = "Start", .progress = "starting"})},
      Command{.use = "delete " + several,
              .short_help = "Delete the specified ZVDB database.",
              .bind_runner = rc::Delete(db)},
      rc::Leaf("add-labels " + the + " --labels KEY=VALUE[,KEY=VALUE...]" + kFlags,
               "Add labels to specified ZVDB database.", one, rc::Labels(db, true)),
      rc::Leaf("remove-labels " + the + " --labels KEY,[KEY...]" + kFlags,
               "Remove labels from specified ZVDB database.", one, rc::Labels(db, false)),
  };
  // Joined makes one flat list, so the access binding commands sit directly under database beside
  // get and list, not in a subgroup.
  return Command{.use = "database",
                 .aliases = {"db"},
                 .short_help = "Manage ZVDB databases.",
                 .sub_commands = rc::Joined(
                     {commands, rc::AccessBindingCommands(
                                    db, {.object = the, .texts = rc::UsualAccessTexts("ZVDB database", ".")})})};
}

// A catalogue of the service: get by ids, list without a folder.
Command Catalogue(const std::string& use, const std::string& short_help, const rc::Kind& kind,
                  const std::string& placeholder, const std::string& noun, const std::string& items) {
  // The plural is made by adding "s", so "resource preset" lists as "resource presets". "storage
  // type preset" is matched by its exact text to give "storage types" instead, so rewording that
  // noun in CMD would bypass the special case. List gets no scope because both kinds passed in are
  // global.
  return Command{
      .use = use,
      .short_help = short_help,
      .sub_commands = {
          Command{.use = "get " + placeholder + " [" + placeholder + "...] [Global Flags...]",
                  .short_help = "Get information about the specified ZVDB " + noun + ".",
                  .bind_runner = rc::Get(kind)},
          rc::Leaf(std::string("list") + kFlags,
                   "List ZVDB " + (noun == "storage type preset" ? "storage types" : noun + "s") + ".",
                   pkg::cmdline::NoArgs(), rc::List(kind, {.items_field = items, .paging = rc::Paging::kOnePage})),
      }};
}

// Backups are named by id alone, yet they are not a catalogue: list is scoped to a folder through
// folder_id, and delete and access bindings are offered too.
Command BackupCMD() {
  const rc::Kind backup = IdKind(BackupDescription(), "BackupService", "backup_id", "Backup", false);
  encoder::MustRegisterFieldTable(backup.resource, {{"ID", "id"},
                                                    {"CREATED AT", "created_at", FieldCell::kTimestamp},
                                                    {"DATABASE ID", "database_id"},
                                                    {"STATUS", "status"}});
  const std::string id = "<BACKUP-ID>";
  std::vector<Command> commands = {
      Command{.use = "get " + id + " [" + id + "...] [Global Flags...]",
              .short_help = "Get information about the specified ZVDB backup.",
              .bind_runner = rc::Get(backup)},
      rc::Leaf(std::string("list") + kFlags, "List ZVDB backups in a folder.", pkg::cmdline::NoArgs(),
               rc::List(backup, {.items_field = "backups",
                                 .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                 .paging = rc::Paging::kOnePage})),
      Command{.use = "delete " + id + " [" + id + "...] [Global Flags...]",
              .short_help = "Delete the specified ZVDB backups.",
              .bind_runner = rc::Delete(backup)},
  };
  return Command{.use = "backup",
                 .short_help = "Manage ZVDB backups.",
                 .sub_commands = rc::Joined(
                     {commands, rc::AccessBindingCommands(
                                    backup, {.object = id, .texts = rc::UsualAccessTexts("ZVDB backup", ".")})})};
}

}  // namespace

// DatabaseCMD calls this ahead of its definition, so the declaration comes from a header; that is
// why it stands outside the unnamed namespace while the other descriptions stay inside. It is also
// the one description here with name resolvers, built once and kept for the life of the process.
const resolver::Description& DatabaseDescription() {
  static const auto* const kDesc = new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      "database", "Name of the ZVDB database.", "ID of the ZVDB database.", sdk::sdkresolvers::ZVDBDatabaseResolver,
      resolver::ZVDBDatabaseArgResolver));
  return *kDesc;
}

// The subcommands are given as a function, so the kinds, descriptions and field tables below come
// into being when that function is called, not when CMD returns. Calling it has a side effect
// beyond its result: it registers the output tables.
framework::Command CMD() {
  return Command{
      .use = "zvdb",
      .short_help = "Manage ZVDB databases.",
      .make_sub_commands =
          [] {
            const rc::Kind storage =
                IdKind(StorageTypeDescription(), "StorageTypeService", "storage_type_id", "StorageType", true);
            const rc::Kind preset = IdKind(ResourcePresetDescription(), "ResourcePresetService",
                                           "resource_preset_id", "ResourcePreset", true);
            encoder::MustRegisterFieldTable(storage.resource, {{"ID", "id"},
                                                               {"DEVICE TYPE", "device_type"},
                                                               {"REDUNDANCY TYPE", "redundancy_type"}});
            encoder::MustRegisterFieldTable(preset.resource, {{"ID", "id"}, {"CORES", "cores"}, {"MEMORY", "memory"}});
            // The tables for the two catalogues are registered above because Catalogue itself
            // registers none; DatabaseCMD and BackupCMD register their own. A further catalogue
            // therefore needs its table added here as well.
            return std::vector<Command>{
                DatabaseCMD(),
                Catalogue("storage-type", "View ZVDB storage types.", storage, "<STORAGE-TYPE>",
                          "storage type preset", "storage_types"),
                Catalogue("resource-preset", "View ZVDB resource presets.", preset, "<RESOURCE-PRESET>",
                          "resource preset", "resource_presets"),
                BackupCMD(),
            };
          },
  };
}

#undef ZV

}  // namespace cli::public_::zvdb
