// What the hand-written cluster and node-group commands of the group share:
// the command bases that bind the object argument and --async, and the
// package's fixed values.
//
//   class ClusterStop : public framework::BindRunner, public clusterArgCMD, public clusterSyncer { ... };
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/k8s/k8s.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::k8s {

inline constexpr char kClusterService[] = "zarvok.cloud.k8s.v1.ClusterService";
inline constexpr char kNodeGroupService[] = "zarvok.cloud.k8s.v1.NodeGroupService";
inline constexpr char kClusterMessage[] = "zarvok.cloud.k8s.v1.Cluster";
inline constexpr char kNodeGroupMessage[] = "zarvok.cloud.k8s.v1.NodeGroup";

// The object as one positional NAME or ID, or --id / --name.
template <const resolver::Description& (*Describe)()>
class ObjectArgCMD {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags flags(fs);
    arg_ = Describe().BindArg(flags);
  }
  const std::string& ID() const { return arg_->ID(); }
  void SetID(std::string id) { arg_->SetID(std::move(id)); }
  resolver::ResolverPtr Resolver(const config::Config& config, const framework::Args& args) {
    return arg_->Resolver(config, args);
  }

 private:
  std::shared_ptr<resolver::Arg> arg_;
};
using clusterArgCMD = ObjectArgCMD<ClusterDescription>;
using nodeGroupArgCMD = ObjectArgCMD<NodeGroupDescription>;

// --async, expecting the named message as the operation's response.
template <const char* kResponse>
class ObjectSyncer {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) { syncer_.BindFlags(fs); }
  opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) {
    return syncer_.Sync(ctx, deps);
  }
  bool Async() const { return syncer_.Async(); }

 private:
  opwait::Syncer syncer_ = opwait::Syncer::Named(kResponse);
};
using clusterSyncer = ObjectSyncer<kClusterMessage>;
using nodeGroupSyncer = ObjectSyncer<kNodeGroupMessage>;

// The edition's default compute platform, for node-group creation.
const std::string& defaultPlatform();
// The memory of a node unless given: 4 GiB.
inline constexpr int64_t defaultMemory = int64_t{4} << 30;

// "<program> managed-kubernetes list-versions", as help texts cite it.
std::string ListVersionsCommandLine();

}  // namespace cli::public_::k8s
