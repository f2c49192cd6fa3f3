// The hosts and resource-preset subgroups.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::greenplum {

namespace {

// A literal that the compiler joins to the one after it, so GP "ResourcePreset" is the full
// message name zarvok.cloud.mdb.greenplum.v1.ResourcePreset. It has to stay a macro for that: a
// constant would not join with a literal.
#define GP "zarvok.cloud.mdb.greenplum.v1."

using encoder::FieldCell;

// Ends with a dot so that a bare method name can be appended, as in "...ResourcePresetService." +
// "List".
constexpr char kPresetService[] = GP "ResourcePresetService.";

// Presets of master or segment hosts: get of the one named, or the list
// through every page up to --limit.
class PresetCmd : public framework::BindRunner, public rc::Described {
 public:
  // `type` is the name of an enum value, "MASTER" or "SEGMENT", not the lower-case word the user
  // types. `list` picks the method, the flags and the declared uses together, so one class serves
  // all four leaves.
  PresetCmd(std::string type, bool list) : type_(std::move(type)), list_(list) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // A get leaf has no --limit, and Run reads limit_ in the list branch alone.
    if (list_) limit_.BindFlags(fs);
  }
  // Both modes share the request and its type. They part on how the reply is fetched: through
  // every page for a list, in one call for a get.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    rc::pieces::Call call(std::string(kPresetService) + (list_ ? "List" : "Get"));
    // Set before the branch because List and Get both take the type.
    rc::pieces::SetEnumByName(call.request(), "type", type_);
    if (list_) {
      // The call itself is not sent here. Its request, with the type already in it, is handed to
      // TakeItems, which does the paging and stops at the limit.
      return rc::pieces::TakeItems(ctx, *sdk, std::string(kPresetService) + "List", call.request(),
                                     "resource_presets", limit_.Limit);
    }
    // The get leaves are built with ExactArgs(1), so element 0 exists by the time Run is reached.
    rc::pieces::SetString(call.request(), "resource_preset_id", args.at(0));
    ORU_ASSIGN_OR_RETURN(auto preset, call.Send(ctx, *sdk));
    return encoder::Value::Of(preset);
  }
  // Names the methods and fields that Run touches and has to change along with it. The page fields
  // are declared for the list although Run never sets them, since TakeItems does the paging.
  std::vector<rc::MethodUse> Uses() const override {
    if (list_) {
      return {{.method = std::string(kPresetService) + "List",
               .request_fields = {"type", "page_size", "page_token"},
               .listed = "resource_presets"}};
    }
    return {{.method = std::string(kPresetService) + "Get", .request_fields = {"type", "resource_preset_id"}}};
  }

 private:
  std::string type_;
  bool list_;
  listcmd::LimitFlag limit_;
};

}  // namespace

framework::Command HostsCMD() {
  const engine::Engine& e = GreenplumEngine();
  // The columns come from the engine row, so a change to the hosts table is made there and not
  // here.
  encoder::MustRegisterFieldTable(e.hosts.type, e.hosts.table);
  // With kFlagPair the cluster is named by flags, which is why both leaves below accept no
  // positional arguments.
  const rc::Kind cluster = engine::ClusterKind(e, rc::Naming::kFlagPair);
  // The two leaves differ only in the method called; both replies keep their items in `hosts`.
  // Capturing by reference is enough, as the lambda is called only while this function runs.
  auto list = [&](const std::string& method) {
    return rc::ListItems(cluster, {.method = method, .items_field = "hosts"});
  };
  return Command{
      .use = "hosts",
      .aliases = {"host"},
      .short_help = "Manage Greenplum cluster hosts.",
      .sub_commands = {Command{.use = "list",
                               .short_help = "List hosts for the specified Greenplum cluster",
                               .args = pkg::cmdline::MinimumNArgs(1),
                               .sub_commands = {rc::Leaf("master [Flags...] [Global Flags...]",
                                                         "List masters hosts for the specified Greenplum cluster",
                                                         pkg::cmdline::NoArgs(), list("ListMasterHosts")),
                                                rc::Leaf("segment [Flags...] [Global Flags...]",
                                                         "List segments hosts for the specified Greenplum cluster",
                                                         pkg::cmdline::NoArgs(), list("ListSegmentHosts"))}}},
  };
}

framework::Command ResourcePresetCMD() {
  // One table for the message type, whichever of the four leaves prints it. Each row pairs a
  // header with a field name, and a third element changes how the cell is printed, for lists and
  // for the memory size.
  encoder::MustRegisterFieldTable(GP "ResourcePreset", {{"ID", "id"},
                                                       {"ZONE IDS", "zone_ids", FieldCell::kList},
                                                       {"DISK TYPES", "disk_type_ids", FieldCell::kList},
                                                       {"CORES", "cores"},
                                                       {"MEMORY", "memory", FieldCell::kSize},
                                                       {"HOST COUNT DIVIDER", "host_count_divider"},
                                                       {"MAX SEGMENT IN HOST", "max_segment_in_host_count"}});
  const std::string id = "<RESOURCE-PRESET-ID>";
  // Takes the subcluster twice: `which` is the word typed and shown in the help, `type` the enum
  // name for the request. So get("master", "MASTER") makes the leaf `master`, which asks for type
  // MASTER.
  auto get = [](const std::string& which, const std::string& type) {
    return rc::Leaf(which + " [Flags...] [Global Flags...]",
                    "Show information about the specified Greenplum resource preset for " + which + ".",
                    pkg::cmdline::ExactArgs(1), std::make_shared<PresetCmd>(type, false));
  };
  // The counterpart of `get`: no positional argument, and `true` turns the same command class to
  // listing.
  auto list = [](const std::string& which, const std::string& type) {
    return rc::Leaf(which + " [Flags...] [Global Flags...]",
                    "List available Greenplum resource presets for " + which + " hosts.", pkg::cmdline::NoArgs(),
                    std::make_shared<PresetCmd>(type, true));
  };
  return Command{.use = "resource-preset",
                 .aliases = {"resource-presets"},
                 .short_help = "Manage Greenplum resource presets",
                 .sub_commands = {
                     Command{.use = "get " + id + " [" + id + "...] [Global Flags...]",
                             .short_help = "Show information about the specified Greenplum resource preset",
                             .args = pkg::cmdline::MinimumNArgs(1),
                             .sub_commands = {get("master", "MASTER"), get("segment", "SEGMENT")}},
                     Command{.use = "list [Global Flags...]",
                             .short_help = "List available Greenplum resource presets.",
                             .args = pkg::cmdline::MinimumNArgs(1),
                             .sub_commands = {list("master", "MASTER"), list("segment", "SEGMENT")}},
                 }};
}

#undef GP

}  // namespace cli::public_::mdb::greenplum
