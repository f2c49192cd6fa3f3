// What every instance command shares: how an instance is named on the
// command line, the command bases that bind the instance argument and
// --async, and the `compute instance` group with its rows.
//
//   class InstanceStop : public framework::BindRunner, public instanceCmdWithEmptySyncer {
//     void BindFlags(pkg::cmdline::FlagSet& fs) override { instanceCmdWithEmptySyncer::BindFlags(fs); }
//     ... Resolve(ctx, deps, args); request.set_instance_id(ID()); Sync(ctx, deps).Wait(...)
//   };
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::compute::instance {

// Instances: --id/--name beside a positional value, --instance-id and
// --instance-name as a flag pair; names are looked up in the profile's
// folder.
const resolver::Description& InstanceDescription();
// The instance service as the row-built commands see it.
const resourcecmd::Kind& InstanceKind();
// Registers the table in which lists of instances print, once; every group
// that lists instances calls it when it is built.
void RegisterInstanceTable();

// "not created with Docker container optimized image", compared by identity.
const fendral::errors::Error& ErrNotCOI();

// The flags of the three settings groups, for update to tell which groups
// the user changed.
inline constexpr std::array<std::string_view, 4> resourcesSpecFlags = {"memory", "cores", "core-fraction", "gpus"};
inline constexpr std::array<std::string_view, 1> networkSettingsSpecFlags = {"network-settings"};
inline constexpr std::array<std::string_view, 1> metadataOptionsSpecFlags = {"metadata-options"};

// The instance as one positional NAME or ID, or --id / --name.
class InstanceCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs);

  const std::string& ID() const { return arg_->ID(); }
  void SetID(std::string id) { arg_->SetID(std::move(id)); }
  resolver::ResolverPtr Resolver(const config::Config& config, const std::vector<std::string>& args) {
    return arg_->Resolver(config, args);
  }
  // The argument resolved alone through the run's SDK.
  fendral::errors::Error Resolve(const pkg::context::Context& ctx, framework::Deps& deps,
                                 const std::vector<std::string>& args) {
    return arg_->Resolve(ctx, deps, args);
  }

 private:
  std::shared_ptr<resolver::Arg> arg_;
};

// Several instances as positional values, or one by --id / --name.
class InstanceCmdMultiple {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs);

  // One resolver per positional value; called once per run.
  std::vector<resolver::ResolverPtr> Resolver(const config::Config& config, const std::vector<std::string>& args) {
    return arg_.Resolver(config, args);
  }
  std::vector<std::string> IDs() const { return arg_.IDs(); }

 private:
  resolver::MultipleObjectsArg arg_;
};

// --async, the operation expected to yield an Instance.
class instanceSyncer {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) { syncer_.BindFlags(fs); }
  opwait::OperationWaiter Sync(const pkg::context::Context& ctx, framework::Deps& deps,
                               std::vector<opwait::Option> options = {}) {
    return syncer_.Sync(ctx, deps, std::move(options));
  }
  bool Async() const { return syncer_.Async(); }

 private:
  opwait::Syncer syncer_ = opwait::Syncer::Named("zarvok.cloud.compute.v1.Instance");
};

// The argument, then --async expecting an Instance.
class instanceCmdWithSync : public InstanceCmd, public instanceSyncer {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    InstanceCmd::BindFlags(fs);
    instanceSyncer::BindFlags(fs);
  }
};

// The argument, then --async with no expected response type.
class instanceCmdWithEmptySyncer : public InstanceCmd, public opwait::EmptySyncerCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    InstanceCmd::BindFlags(fs);
    opwait::EmptySyncerCmd::BindFlags(fs);
  }
};

// Several instances, then --async with no expected response type.
class instanceCmdMultipleWithEmptySyncer : public InstanceCmdMultiple, public opwait::EmptySyncerCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    InstanceCmdMultiple::BindFlags(fs);
    opwait::EmptySyncerCmd::BindFlags(fs);
  }
};

// The positional arguments a command of the group takes.
enum class ArgRule { kAny, kNone, kAtMostOne };

// One command of the group. `make` gives the command's use line, short help
// and runner; the group adds the row's aliases and argument rule. A row
// whose command is not built yet has no `make` and is left out.
struct CommandRow {
  std::string_view name;
  std::vector<std::string> aliases;
  ArgRule args = ArgRule::kAtMostOne;
  framework::Command (*make)() = nullptr;
};

// The 28 rows in the group's order.
const std::vector<CommandRow>& CommandRows();

// `compute instance`: the rows that have their command, in order, then the
// access-binding commands. Needs at least one such row (a group without
// children is a programming error).
framework::Command InstanceCMD();

}  // namespace cli::public_::compute::instance
