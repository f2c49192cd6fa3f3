// Metadata and labels of one instance.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/labels.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

// Sends the entries of both flags as one upsert, so keys that are not named are not part of the
// request. For example, --metadata a=1 with b read from a file gives an upsert map holding a and
// b.
class InstanceAddMetadata : public framework::BindRunner, public rc::Described, public instanceCmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithSync::BindFlags(fs);
    flags::StringMapVar(fs, &metadata_, "metadata", {},
                        fmt::format("Metadata to be made available to the guest operating system running on the "
                                    "instance.\nSee for details {}/compute/concepts/vm-metadata",
                                    buildtype::GetParams().DocsBaseURL));
    flags::StringMapVar(fs, &metadata_files_, "metadata-from-file", {},
                        "Same as --metadata except that the value for the entry will be read from a local file.");
    (void)fs.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // The files are read before anything is looked up.
    ORU_ASSIGN_OR_RETURN(auto joined,
                         metadata::JoinInstanceMetadata(
                             metadata_, metadata_files_,
                             {.fills = v1::UpdateInstanceMetadataRequest::descriptor()->FindFieldByName("upsert")}));
    // Reached only when the join succeeded, so a file that cannot be read costs no SDK or
    // configuration work.
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // Loaded for its error alone; the value is not used below.
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    (void)config;
    auto waiter = Sync(ctx, deps);
    v1::UpdateInstanceMetadataRequest request;
    request.set_instance_id(ID());
    // The request's map is still empty here, so insert copies every joined entry. On a key already
    // present, insert would keep the old value.
    request.mutable_upsert()->insert(joined.begin(), joined.end());
    return waiter.Wait(sdk->Compute().Instance().UpdateMetadata(ctx, request));
  }

  // Mirrors Run: a field set there belongs in request_fields, and fills records that --metadata
  // lands in upsert.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.UpdateMetadata", kService),
             .request_fields = {"instance_id", "upsert"},
             .fills = {{"metadata", "upsert"}}}};
  }

 private:
  std::map<std::string, std::string> metadata_;
  std::map<std::string, std::string> metadata_files_;
};

// Removes metadata in one of two ways: --all goes through Update with a mask, --keys goes through
// UpdateMetadata with a list. The two requests have different types, so each branch builds its own
// and shares only the client and the waiter.
class InstanceRemoveMetadata : public framework::BindRunner, public rc::Described, public instanceCmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithSync::BindFlags(fs);
    fs.Bool(&all_, "all", "", false, "This flag will delete whole Instance metadata.");
    pkg::cmdline::MarkText(
        *fs.StringSlice(&keys_, "keys", "", {}, "List of keys that will be deleted in Instance metadata."));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    (void)config;
    auto waiter = Sync(ctx, deps);
    auto client = sdk->Compute().Instance();
    // Tested first, so with --all the keys are not read.
    if (all_) {
      // The mask without a map empties the metadata.
      v1::UpdateInstanceRequest request;
      request.set_instance_id(ID());
      // Only the metadata path is listed, which keeps the instance's other fields out of the
      // update.
      request.mutable_update_mask()->add_paths("metadata");
      return waiter.Wait(client.Update(ctx, request));
    }
    v1::UpdateInstanceMetadataRequest request;
    request.set_instance_id(ID());
    // The schema calls this field delete; the generated accessor ends in an underscore because
    // delete is a C++ keyword. Keys are added in the order of keys_, repeats included.
    for (const auto& key : keys_) request.add_delete_(key);
    return waiter.Wait(client.UpdateMetadata(ctx, request));
  }

  // One entry for each branch of Run. The first pairs the flag all with the mask path metadata,
  // the same path that Run adds; the second needs no mask.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.Update", kService),
             .request_fields = {"instance_id"},
             .mask = {{"all", "metadata"}}},
            {.method = fmt::format("{}.UpdateMetadata", kService), .request_fields = {"instance_id", "delete"}}};
  }

 private:
  bool all_ = false;
  std::vector<std::string> keys_;
};

}  // namespace

// Each call makes a fresh runner, so flag values parsed for one built command do not reach
// another.
Command AddMetadataCommand() {
  return Command{
      .use = "add-metadata <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Add or update metadata for the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceAddMetadata>(),
  };
}

Command RemoveMetadataCommand() {
  return Command{
      .use = "remove-metadata <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Remove keys from metadata for the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceRemoveMetadata>(),
  };
}

// The second argument of Labels chooses the direction: true adds labels, and false, in
// RemoveLabelsCommand, removes them.
Command AddLabelsCommand() {
  return Command{
      .use = "add-labels <INSTANCE-NAME>|<INSTANCE-ID> --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
      .short_help = "Add labels to specified virtual machine instance",
      .bind_runner = rc::Labels(InstanceKind(), true),
  };
}

Command RemoveLabelsCommand() {
  return Command{
      .use = "remove-labels <INSTANCE-NAME>|<INSTANCE-ID> --labels KEY,[KEY...] [Flags...] [Global Flags...]",
      .short_help = "Remove labels from specified virtual machine instance",
      .bind_runner = rc::Labels(InstanceKind(), false),
  };
}

}  // namespace cli::public_::compute::instance
