// Ready-made add-labels and remove-labels commands: a command group describes
// once how to resolve, fetch and update one resource of its kind, and gets
// both commands, which compute the whole new label map and send one update
// whose mask names only "labels".
//
//   auto recipe = std::make_shared<cmdcommon::LabelsCmd>(cmdcommon::LabelsCmd{cmd, Update, Get});
//   Command{.use = "add-labels", .bind_runner = recipe->AddCmd()}
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/field_mask.pb.h>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::config {
struct Config;
}
namespace sdk {
class SDK;
class Resolver;
}

namespace cli::cmdcommon {

using LabelMap = std::map<std::string, std::string>;

// The usage of the --labels flag that gives an object its labels (create,
// update).
inline constexpr char kLabelsUsage[] =
    "A list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', both with the "
    "value 'baz', use '--labels foo=baz,bar=baz'.";

// The group's resource command that the label commands wrap.
class CmdWithSync {
 public:
  virtual ~CmdWithSync() = default;
  virtual void BindFlags(pkg::cmdline::FlagSet& flags) = 0;
  virtual std::string ID() const = 0;
  virtual std::unique_ptr<sdk::Resolver> Resolver(const config::Config& config, const framework::Args& args) = 0;
  virtual opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) = 0;
};

// The string map the commands edit: the labels, or another map of the same
// shape (a device's topic aliases), under its flag, usages and mask path.
struct MapFlag {
  std::string flag = "labels";
  std::string add_usage = "A list of label KEY=VALUE pairs to add.";
  std::string remove_usage = "Label keys to remove.";
  std::string path = "labels";
};

// An add or remove edit of a label map.
class UpdateLabels {
 public:
  explicit UpdateLabels(MapFlag map = {}) : map_(std::move(map)) {}
  virtual ~UpdateLabels() = default;
  virtual void BindFlags(pkg::cmdline::FlagSet& flags) = 0;
  google::protobuf::FieldMask UpdateMask() const;
  virtual LabelMap UpdatedLabels(const LabelMap& current) const = 0;
  virtual fendral::errors::Error Validate() const = 0;

 protected:
  // "--<flag> flag is required".
  fendral::errors::Error Required() const;
  MapFlag map_;
};

class AddLabels : public UpdateLabels {
 public:
  using UpdateLabels::UpdateLabels;
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  LabelMap UpdatedLabels(const LabelMap& current) const override;
  fendral::errors::Error Validate() const override;

 private:
  LabelMap labels_;
};

class RemoveLabels : public UpdateLabels {
 public:
  using UpdateLabels::UpdateLabels;
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  LabelMap UpdatedLabels(const LabelMap& current) const override;
  fendral::errors::Error Validate() const override;

 private:
  std::vector<std::string> labels_;
};

// A group's recipe for its label commands.
struct LabelsCmd {
  std::shared_ptr<CmdWithSync> Cmd;
  std::function<fendral::errors::Result<::zarvok::cloud::operation::Operation>(
      const framework::Context& ctx, sdk::SDK& sdk, const std::string& id, const UpdateLabels& edit,
      const LabelMap& current)>
      Update;
  std::function<fendral::errors::Result<LabelMap>(const framework::Context& ctx, sdk::SDK& sdk, const std::string& id)>
      Get;
  MapFlag map = {};

  std::shared_ptr<framework::BindRunner> AddCmd() const;
  std::shared_ptr<framework::BindRunner> RemoveCmd() const;
};

}  // namespace cli::cmdcommon
