// The backup and resource-preset subgroups.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"

namespace cli::public_::mdb::redis {

namespace {

// Builds two Redis subgroups: backups come straight from the shared engine template with no
// options, while resource presets are put together here from a single kind that both get and list
// use.
constexpr char kPackage[] = "zarvok.cloud.mdb.redis.v1.";

namespace rc = resourcecmd;
using encoder::FieldCell;
using engine::OnePage;
using framework::Command;

}  // namespace

framework::Command BackupCMD() { return engine::BackupGroup(RedisEngine(), {}); }

framework::Command ResourcePresetCMD() {
  const rc::Kind preset = engine::ByID(kPackage, "ResourcePresetService", "resource_preset_id", "ResourcePreset", true);
  // The table is registered under the kind's own resource name, so the type is not spelled a
  // second time. Zone ids are shown as a list and memory as a size.
  encoder::MustRegisterFieldTable(preset.resource, {{"ID", "id"},
                                                    {"ZONE IDS", "zone_ids", FieldCell::kList},
                                                    {"MEMORY", "memory", FieldCell::kSize}});
  // Used twice in get's usage line, giving "get <RESOURCE-PRESET-ID> [<RESOURCE-PRESET-ID>...]",
  // which matches its minimum of one argument.
  const std::string id = "<RESOURCE-PRESET-ID>";
  return Command{.use = "resource-preset",
                 .aliases = {"resource-presets"},
                 .short_help = "Manage Redis resource presets",
                 .sub_commands = {
                     rc::Leaf("get " + id + " [" + id + "...] [Global Flags...]",
                              "Show information about the specified Redis resource preset",
                              pkg::cmdline::MinimumNArgs(1), rc::Get(preset)),
                     rc::Leaf("list [Global Flags...]", "List available Redis resource presets", pkg::cmdline::NoArgs(),
                              rc::List(preset, OnePage("resource_presets"))),
                 }};
}

}  // namespace cli::public_::mdb::redis
