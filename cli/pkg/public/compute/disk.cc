#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"

namespace cli::public_::compute {

namespace {

using framework::Command;
using ::zarvok::cloud::compute::v1::Disk;
using ::zarvok::cloud::compute::v1::DiskPlacementPolicy;
namespace rc = resourcecmd;

const rc::Kind& DiskKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &DiskDescription(),
      .service = "zarvok.cloud.compute.v1.DiskService",
      .id_field = "disk_id",
      .resource = "zarvok.cloud.compute.v1.Disk",
  };
  return *kKind;
}

// The placement cell: the group, and its partition when there is one.
std::string PrintPlacementGroup(const Disk& disk) {
  if (!disk.has_disk_placement_policy()) return "";
  const DiskPlacementPolicy& policy = disk.disk_placement_policy();
  if (policy.placement_group_partition() == 0) return policy.placement_group_id();
  return fmt::format("{} [{}]", policy.placement_group_id(), policy.placement_group_partition());
}

void RegisterDiskTable() {
  encoder::MustRegisterTableEncoder<Disk>({
      {"ID", [](const Disk& d) { return d.id(); }},
      {"NAME", [](const Disk& d) { return d.name(); }},
      {"SIZE", [](const Disk& d) { return std::to_string(d.size()); }},
      {"ZONE", [](const Disk& d) { return d.zone_id(); }},
      {"STATUS", [](const Disk& d) { return d.status(); }},
      {"INSTANCE IDS", encoder::CommaSeparated(&Disk::instance_ids)},
      {"PLACEMENT GROUP", PrintPlacementGroup},
      {"DESCRIPTION", [](const Disk& d) { return d.description(); }},
  });
}

// Resize: an update of the size alone, which must be given and not 0; the
// check comes before anything is resolved or called.
class DiskResize : public framework::BindRunner, public rc::Described {
 public:
  explicit DiskResize(const rc::Kind& kind)
      : update_(rc::InOrder(rc::Update(kind, {.fields = {{.flag = "size",
                                                          .type = rc::ValueType::kGigabytes,
                                                          .usage = "Indicates the new size of the disk."}}}),
                            {"id", "name", "async"})) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    update_->BindFlags(fs);
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    const pkg::cmdline::Flag* size = fs_->Lookup("size");
    if (size->value->String() == "0B") return framework::clierrors::New("argument --size must be specified");
    return update_->Run(ctx, deps, args);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return dynamic_cast<const rc::Described&>(*update_).Uses();
  }

 private:
  std::shared_ptr<framework::BindRunner> update_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

}  // namespace

Command DiskCMD() {
  RegisterDiskTable();
  const rc::Kind& kind = DiskKind();
  const rc::UseWords words = rc::NameOrID("DISK");
  return Command{
      .use = "disk",
      .aliases = {"disks"},
      .short_help = "Manage disks",
      .sub_commands = common::WithAccessBindings(
          {
              Command{
                  .use = "get " + words.one + " [" + words.one + "] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified disk",
                  .bind_runner = rc::Get(kind),
              },
              rc::ListLeaf("List disks",
                           rc::List(kind, {.items_field = "disks", .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
              rc::CreateLeaf(words, "Create a disk", DiskCreateRunner()),
              rc::UpdateLeaf(
                  words, "Update the specified disk",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A name of the disk.", .path = "name"},
                                      {.flag = "description", .usage = "Specifies a textual description of the disk."},
                                      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
                                      {.flag = "size",
                                       .type = rc::ValueType::kGigabytes,
                                       .usage = "Indicates the new size of the disk."}}}),
                      {"id", "name", "async"})),
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified disk",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified disk",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              Command{
                  .use = "resize " + words.one + " --size <SIZE> [Global Flags...]",
                  .short_help = "Resize the specified disk",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<DiskResize>(kind),
              },
              rc::DeleteLeaf(words, "Delete the specified disk", rc::Delete(kind)),
              Command{
                  .use = "move " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Move the specified disk into the folder",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::InOrder(rc::Move(kind), {"id", "name", "async"}),
              },
              Command{
                  .use = "relocate " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Relocate the specified disk to the zone",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = DiskRelocateRunner(),
              },
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified disk",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
              },
          },
          kind, "DISK", "disk"),
  };
}

}  // namespace cli::public_::compute
