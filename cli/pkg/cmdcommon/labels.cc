#include "cli/pkg/cmdcommon/labels.h"

#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "sdk/sdk.h"

namespace cli::cmdcommon {

namespace {

// The add-labels or remove-labels command over a group's recipe.
class UpdateLabelsCmd : public framework::BindRunner {
 public:
  UpdateLabelsCmd(LabelsCmd recipe, std::shared_ptr<UpdateLabels> labels)
      : recipe_(std::move(recipe)), labels_(std::move(labels)) {}

  void BindFlags(pkg::cmdline::FlagSet& flags) override {
    recipe_.Cmd->BindFlags(flags);
    labels_->BindFlags(flags);
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(labels_->Validate());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * s, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config conf, deps.Config(ctx));
    auto resolver = recipe_.Cmd->Resolver(conf, args);
    ORU_RETURN_IF_ERROR(s->Resolve(ctx, {resolver.get()}));
    std::string id = recipe_.Cmd->ID();
    ORU_ASSIGN_OR_RETURN(LabelMap current, recipe_.Get(ctx, *s, id));
    auto waiter = recipe_.Cmd->Sync(ctx, deps);
    return waiter.Wait(recipe_.Update(ctx, *s, id, *labels_, current));
  }

 private:
  LabelsCmd recipe_;
  std::shared_ptr<UpdateLabels> labels_;
};

}  // namespace

google::protobuf::FieldMask UpdateLabels::UpdateMask() const {
  google::protobuf::FieldMask mask;
  mask.add_paths(map_.path);
  return mask;
}

fendral::errors::Error UpdateLabels::Required() const {
  return framework::clierrors::New("--" + map_.flag + " flag is required");
}

void AddLabels::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags::StringMapVar(flags, &labels_, map_.flag, {}, map_.add_usage);
}

LabelMap AddLabels::UpdatedLabels(const LabelMap& current) const {
  LabelMap updated = current;
  for (const auto& [k, v] : labels_) updated[k] = v;
  return updated;
}

fendral::errors::Error AddLabels::Validate() const {
  if (labels_.empty()) return Required();
  return nullptr;
}

void RemoveLabels::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags.StringSlice(&labels_, map_.flag, "", {}, map_.remove_usage);
}

LabelMap RemoveLabels::UpdatedLabels(const LabelMap& current) const {
  LabelMap updated = current;
  for (const auto& k : labels_) updated.erase(k);
  return updated;
}

fendral::errors::Error RemoveLabels::Validate() const {
  if (labels_.empty()) return Required();
  return nullptr;
}

std::shared_ptr<framework::BindRunner> LabelsCmd::AddCmd() const {
  return std::make_shared<UpdateLabelsCmd>(*this, std::make_shared<AddLabels>(map));
}

std::shared_ptr<framework::BindRunner> LabelsCmd::RemoveCmd() const {
  return std::make_shared<UpdateLabelsCmd>(*this, std::make_shared<RemoveLabels>(map));
}

}  // namespace cli::cmdcommon
