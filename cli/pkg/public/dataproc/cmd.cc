/*
 * Builds the dataproc command tree. The root command makes its children through a callback, which
 * joins the cluster, subcluster and job groups with the resource preset group built here. The
 * preset group describes its resource once in a static Kind, registers table columns under that
 * resource's name, and hands the same Kind to the generic get and list runners.
 */
#include "cli/pkg/public/dataproc/dataproc.h"

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::dataproc {

namespace {

}  // namespace

framework::Command ResourcePresetCMD() {
  static const rc::Kind kPreset{.service = DP "ResourcePresetService",
                                .id_field = "resource_preset_id",
                                .resource = DP "ResourcePreset",
                                .naming = rc::Naming::kPlain,
                                .global = true};
  // The columns are keyed by the message name in kPreset.resource, which literal concatenation
  // with DP makes "zarvok.cloud.dataproc.v1.ResourcePreset".
  encoder::MustRegisterFieldTable(kPreset.resource, {{"ID", "id"},
                                                     {"ZONE IDS", "zone_ids", encoder::FieldCell::kList},
                                                     {"CORES", "cores"},
                                                     {"MEMORY", "memory", encoder::FieldCell::kSize}});
  return Command{
      .use = "resource-preset",
      .aliases = {"resource-presets"},
      .short_help = "Learn about Data Proc resource presets.",
      .sub_commands =
          {
              Command{.use = "get <RESOURCE-PRESET-ID> [<RESOURCE-PRESET-ID>...] [Global Flags...]",
                      .short_help = "Get information about a Data Proc resource preset.",
                      .args = pkg::cmdline::MinimumNArgs(1),
                      .bind_runner = rc::Get(kPreset)},
              Command{.use = "list [Global Flags...]",
                      .short_help = "List available resource presets for Data Proc.",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::List(kPreset, {.items_field = "resource_presets",
                                                        .paging = rc::Paging::kOnePage})},
          },
  };
}

framework::Command CMD() {
  return Command{
      .use = "dataproc",
      .short_help = "Manage data processing clusters.",
      .make_sub_commands =
          [] {
            // The builders run when this callback does, not when CMD is called, so the table
            // registrations inside ResourcePresetCMD and JobCMD are put off until then as well.
            return std::vector<Command>{ClusterCMD(), SubclusterCMD(), JobCMD(), ResourcePresetCMD()};
          },
  };
}

}  // namespace cli::public_::dataproc
