// The `snapshot` subgroup of `compute`: disk snapshots.

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/snapshot_service.oru.pb.h"

namespace cli::public_::compute {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreateSnapshotRequest;
using ::zarvok::cloud::compute::v1::Snapshot;
using ::zarvok::cloud::compute::v1::SnapshotServiceClient;
namespace rc = resourcecmd;

constexpr const char* kDescriptionUsage = "Specifies a textual description of the snapshot.";

const rc::Kind& SnapshotKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &SnapshotDescription(),
      .service = "zarvok.cloud.compute.v1.SnapshotService",
      .id_field = "snapshot_id",
      .resource = "zarvok.cloud.compute.v1.Snapshot",
  };
  return *kKind;
}

void RegisterSnapshotTable() {
  encoder::MustRegisterTableEncoder<Snapshot>({
      {"ID", [](const Snapshot& s) { return s.id(); }},
      {"NAME", [](const Snapshot& s) { return s.name(); }},
      {"PRODUCT IDS", encoder::CommaSeparated(&Snapshot::product_ids)},
      {"STATUS", [](const Snapshot& s) { return s.status(); }},
  });
}

// Create: the source disk by id as given (the service checks it) or by name
// in the profile's folder.
class SnapshotCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "A name of the snapshot.");
    fs.String(&disk_id_, "disk-id", "", "", "An ID of the source disk used to create the snapshot.");
    fs.String(&disk_name_, "disk-name", "", "", "A source disk used to create the snapshot.");
    rows_.BindFlags(fs, kCreate);
    syncer_.BindFlags(fs);
  }

  fendral::errors::Error Validate() const { return flags::ExactlyOneFlagChanged(*fs_, {"disk-id", "disk-name"}); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    std::string disk_id = disk_id_;
    std::vector<resolver::ResolverPtr> resolvers;
    if (fs_->Changed("disk-name")) {
      resolvers.push_back(DiskDescription().GetByNameResolver(config, &disk_id, disk_name_));
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    auto waiter = syncer_.Sync(ctx, deps);
    CreateSnapshotRequest req;
    req.set_folder_id(config.FolderID);
    req.set_disk_id(disk_id);
    req.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    return waiter.Wait(sdk->Compute().Snapshot().Create(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = kCreate, .request_fields = {"folder_id", "disk_id", "name"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  static constexpr char kCreate[] = "zarvok.cloud.compute.v1.SnapshotService.Create";

  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  rc::pieces::FieldValues rows_{{{.flag = "description", .usage = kDescriptionUsage},
                                 {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}};
  std::string disk_id_;
  std::string disk_name_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Snapshot>();
};

}  // namespace

Command SnapshotCMD() {
  RegisterSnapshotTable();
  const rc::Kind& kind = SnapshotKind();
  const rc::UseWords words = rc::NameOrID("SNAPSHOT");
  return Command{
      .use = "snapshot",
      .aliases = {"snapshots"},
      .short_help = "Manage snapshots",
      .sub_commands = common::WithAccessBindings(
          {
              rc::GetLeaf(words, "Show information about the specified snapshot", rc::Get(kind)),
              rc::ListLeaf("List snapshots", rc::List(kind, {.items_field = "snapshots",
                                                             .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
              rc::CreateLeaf(words, "Create a snapshot of the specified disk", std::make_shared<SnapshotCreate>()),
              rc::UpdateLeaf(
                  words, "Update the specified snapshot",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A new name of the snapshot.", .path = "name"},
                                      {.flag = "description", .usage = kDescriptionUsage},
                                      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}}),
                      {"id", "name", "async"})),
              Command{
                  .use = "add-labels " + words.one +
                         " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] "
                         "[Global Flags...]",
                  .short_help = "Add labels to specified snapshot",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified snapshot",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete the specified snapshot", rc::Delete(kind)),
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified snapshot",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
          },
          kind, "SNAPSHOT", "snapshot"),
  };
}

}  // namespace cli::public_::compute
