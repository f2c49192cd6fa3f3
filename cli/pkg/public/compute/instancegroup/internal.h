// What the instance group runners share: the group named on the command line
// with --async, and the service's method names for the self-check.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/run.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group.pb.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group_service.oru.pb.h"

namespace cli::public_::compute::instancegroup::internal {

using Client = ig::InstanceGroupServiceClient;

// "package.Service.<name>" of the instance group service.
inline std::string MethodOf(const std::string& name) {
  return "zarvok.cloud.compute.v1.instancegroup.InstanceGroupService." + name;
}

// The group argument (a positional NAME or ID, or --id / --name) and
// --async, whose operation answers with the group.
class GroupWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags flags(fs);
    arg_ = Description().BindArg(flags);
    syncer_.BindFlags(fs);
  }
  // The SDK and the configuration, then the group resolved.
  fendral::errors::Result<sdk::SDK*> Resolve(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args) {
    return common::GetSDKAndResolve(ctx, deps, *arg_, args);
  }
  // The group's resolver alone, never null, for a run that resolves it with others.
  resolver::ResolverPtr Resolver(const config::Config& config, const framework::Args& args) {
    auto r = arg_->Resolver(config, args);
    if (!r) r = resolver::NoResolver(arg_->ID());
    return r;
  }
  const std::string& ID() const { return arg_->ID(); }
  opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) {
    return syncer_.Sync(ctx, deps);
  }

 private:
  std::shared_ptr<resolver::Arg> arg_;
  opwait::Syncer syncer_ = opwait::Syncer::For<ig::InstanceGroup>();
};

}  // namespace cli::public_::compute::instancegroup::internal
