// The backup and resource-preset subgroups.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"

namespace cli::public_::mdb::redis {

namespace {

#define RD "zarvok.cloud.mdb.redis.v1."

namespace rc = resourcecmd;
using encoder::FieldCell;
using framework::Command;

// A catalogue read by id.
rc::Kind ByID(const std::string& service, const std::string& id_field, const std::string& resource, bool global) {
  return rc::Kind{.service = RD + service,
                  .id_field = id_field,
                  .resource = RD + resource,
                  .naming = rc::Naming::kPlain,
                  .global = global};
}

Command Verb(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
             std::shared_ptr<framework::BindRunner> runner) {
  return Command{.use = std::move(use),
                 .short_help = std::move(short_help),
                 .args = std::move(args),
                 .bind_runner = std::move(runner)};
}

}  // namespace

framework::Command BackupCMD() {
  const rc::Kind by_id = ByID("BackupService", "backup_id", "Backup", true);
  const rc::Kind in_folder = ByID("BackupService", "backup_id", "Backup", false);
  encoder::MustRegisterFieldTable(by_id.resource, {{"ID", "id"},
                                                   {"CREATED AT", "created_at", FieldCell::kTimestamp},
                                                   {"SOURCE CLUSTER ID", "source_cluster_id"},
                                                   {"STARTED AT", "started_at", FieldCell::kTimestamp}});
  const std::string id = "<BACKUP-ID>";
  return Command{
      .use = "backup",
      .aliases = {"backups"},
      .short_help = "Manage Redis backups",
      .sub_commands = {
          Verb("get " + id + " [" + id + "...] [Global Flags...]", "Show information about the specified Redis backup",
               pkg::cmdline::MinimumNArgs(1), rc::Get(by_id)),
          Verb("list [Global Flags...]", "List available backups", pkg::cmdline::NoArgs(),
               rc::List(in_folder, {.items_field = "backups",
                                    .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                    .paging = rc::Paging::kOnePage})),
      }};
}

framework::Command ResourcePresetCMD() {
  const rc::Kind preset = ByID("ResourcePresetService", "resource_preset_id", "ResourcePreset", true);
  encoder::MustRegisterFieldTable(preset.resource, {{"ID", "id"},
                                                    {"ZONE IDS", "zone_ids", FieldCell::kList},
                                                    {"MEMORY", "memory", FieldCell::kSize}});
  const std::string id = "<RESOURCE-PRESET-ID>";
  return Command{.use = "resource-preset",
                 .aliases = {"resource-presets"},
                 .short_help = "Manage Redis resource presets",
                 .sub_commands = {
                     Verb("get " + id + " [" + id + "...] [Global Flags...]",
                          "Show information about the specified Redis resource preset", pkg::cmdline::MinimumNArgs(1),
                          rc::Get(preset)),
                     Verb("list [Global Flags...]", "List available Redis resource presets", pkg::cmdline::NoArgs(),
                          rc::List(preset, {.items_field = "resource_presets", .paging = rc::Paging::kOnePage})),
                 }};
}

#undef RD

}  // namespace cli::public_::mdb::redis
