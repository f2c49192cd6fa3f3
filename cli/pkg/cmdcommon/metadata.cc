/*
 * Runs metadata edits as one fetch, change and update sequence shared by adding and removing.
 * AddCmd and RemoveCmd each pair a copy of the recipe with a new edit object. The runner then
 * drives that object through its steps: flags, input, current map, new map. The recipe's Update
 * finally reads the result from it. Each step leaves state in the edit object for the next, so
 * their order matters.
 */
#include "cli/pkg/cmdcommon/metadata.h"

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/sdk.h"

namespace cli::cmdcommon {

namespace {

class UpdateMetadataCmd : public framework::BindRunner {
 public:
  UpdateMetadataCmd(MetadataCmd recipe, std::shared_ptr<UpdateMetadata> metadata)
      : recipe_(std::move(recipe)), metadata_(std::move(metadata)) {}

  void BindFlags(pkg::cmdline::FlagSet& flags) override {
    recipe_.Cmd->BindFlags(flags);
    metadata_->BindFlags(flags);
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    // Comes before the SDK is asked for, so an unreadable file ends the command with nothing
    // resolved or sent.
    ORU_RETURN_IF_ERROR(metadata_->ReadInput());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * s, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config conf, deps.Config(ctx));
    auto resolver = recipe_.Cmd->Resolver(conf, args);
    ORU_RETURN_IF_ERROR(s->Resolve(ctx, {resolver.get()}));
    // Taken only after Resolve, because a resolver may still have to find the id.
    std::string id = recipe_.Cmd->ID();
    std::optional<MetadataMap> current;
    // When the edit needs no fetch, `current` stays empty and PrepareMetadata gets a null pointer.
    if (metadata_->ResourceRequired()) {
      ORU_ASSIGN_OR_RETURN(current, recipe_.Get(ctx, *s, id));
    }
    ORU_RETURN_IF_ERROR(metadata_->PrepareMetadata(current ? &*current : nullptr));
    auto waiter = recipe_.Cmd->Sync(ctx, deps);
    // Update's result goes to the waiter whole, so a failed request also comes back through Wait.
    return waiter.Wait(recipe_.Update(ctx, *s, id, *metadata_));
  }

 private:
  MetadataCmd recipe_;
  std::shared_ptr<UpdateMetadata> metadata_;
};

}  // namespace

google::protobuf::FieldMask UpdateMetadata::UpdateMask(const std::vector<std::string>& path) const {
  std::string joined;
  // With {"instance_template"} this gives "instance_template.", and the path becomes
  // "instance_template.metadata"; with no parts it is plain "metadata".
  for (const auto& part : path) joined += part + ".";
  google::protobuf::FieldMask mask;
  mask.add_paths(joined + "metadata");
  return mask;
}

void AddMetadata::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags::StringMapVar(flags, &metadata_, "metadata", {},
                      "Metadata to add.\nSee for details " + buildtype::Get(buildtype::kPublic).DocsBaseURL +
                          "/compute/concepts/vm-metadata");
  flags::StringMapVar(flags, &metadata_files_, "metadata-from-file", {},
                      "Same as --metadata except that the value for the entry will be read from a local file.");
  (void)flags.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
}

fendral::errors::Error AddMetadata::ReadInput() {
  // `fills_` is called here unchecked, so a recipe used with AddCmd must set Fills; an empty
  // std::function throws.
  ORU_ASSIGN_OR_RETURN(
      joined_, metadata::JoinInstanceMetadata(metadata_, metadata_files_,
                                              {.fills = fills_(), .exposure = metadata::kOnTheGroupsInstances}));
  return nullptr;
}

fendral::errors::Error AddMetadata::PrepareMetadata(const MetadataMap* current) {
  MetadataMap prepared = current ? *current : MetadataMap{};
  // New values win: a current x=0 with x=1 given ends as x=1, and other keys stay. The values are
  // moved out of `joined_`, so a second call needs a new ReadInput first.
  for (auto& [k, v] : joined_) prepared[k] = std::move(v);
  prepared_ = std::move(prepared);
  return nullptr;
}

void RemoveMetadata::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags.Bool(&delete_all_, "all", "", false, "If this flag is specified, all metadata will be deleted.");
  pkg::cmdline::MarkText(*flags.StringSlice(&keys_, "keys", "", {}, "List of keys that will be deleted in metadata."));
}

// Leaves either no map at all (--all) or a map that may be empty: removing the last key by name
// gives an empty map, which is not the same as none. Keys that are absent are ignored.
fendral::errors::Error RemoveMetadata::PrepareMetadata(const MetadataMap* current) {
  if (delete_all_) {
    metadata_.reset();
    return nullptr;
  }
  MetadataMap left = current ? *current : MetadataMap{};
  for (const auto& k : keys_) left.erase(k);
  metadata_ = std::move(left);
  return nullptr;
}

std::shared_ptr<framework::BindRunner> MetadataCmd::AddCmd() const {
  return std::make_shared<UpdateMetadataCmd>(*this, std::make_shared<AddMetadata>(Fills));
}

std::shared_ptr<framework::BindRunner> MetadataCmd::RemoveCmd() const {
  return std::make_shared<UpdateMetadataCmd>(*this, std::make_shared<RemoveMetadata>());
}

}  // namespace cli::cmdcommon
