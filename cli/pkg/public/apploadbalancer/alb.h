// What the commands of the application-load-balancer group share: the four
// resource kinds named on the command line, their kinds for the shared
// command shapes, the subgroups' constructors, and small steps of a run.
//
//   auto group = BackendGroupDescription().BindArg(flags);   // --id, --name
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::apploadbalancer {

inline constexpr const char* kPackage = "zarvok.cloud.apploadbalancer.v1.";
using cmdcommon::kLabelsUsage;

const resolver::Description& BackendGroupDescription();
const resolver::Description& HTTPRouterDescription();
const resolver::Description& LoadBalancerDescription();
const resolver::Description& TargetGroupDescription();

const resourcecmd::Kind& BackendGroupKind();
const resourcecmd::Kind& HTTPRouterKind();
const resourcecmd::Kind& LoadBalancerKind();
const resourcecmd::Kind& TargetGroupKind();

framework::Command LoadBalancerCommand();
framework::Command BackendGroupCommand();
framework::Command HTTPRouterCommand();
framework::Command VirtualHostCommand();
framework::Command TargetGroupCommand();

// The method's full name for the self-check ("BackendGroupService", "Get").
std::string Method(const std::string& service, const std::string& method);

// The SDK and the profile, taken in that order.
struct Session {
  sdk::SDK* sdk = nullptr;
  config::Config config;
};
fendral::errors::Result<Session> Start(const framework::Context& ctx, framework::Deps& deps);

// The present resolvers in one concurrent resolution.
fendral::errors::Error ResolveAll(const framework::Context& ctx, sdk::SDK& sdk,
                                  std::vector<resolver::ResolverPtr> resolvers);

// A command whose run is written out, with the calls it makes for the
// self-check.
class Runner : public framework::BindRunner, public resourcecmd::Described {};

}  // namespace cli::public_::apploadbalancer
