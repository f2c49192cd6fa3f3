#include "cli/pkg/cmdcommon/run.h"

namespace cli::cmdcommon {

using fendral::errors::Result;

Result<std::pair<sdk::SDK*, config::Config>> GetSDKAndConfig(const pkg::context::Context& ctx, framework::Deps& deps) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  return std::make_pair(sdk, std::move(config));
}

Result<sdk::SDK*> GetSDKAndResolve(const pkg::context::Context& ctx, framework::Deps& deps, resolver::Arg& arg,
                                   const std::vector<std::string>& args) {
  ORU_ASSIGN_OR_RETURN(auto started, GetSDKAndConfig(ctx, deps));
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(arg.Resolver(started.second, args));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *started.first, resolvers));
  return started.first;
}

Result<sdk::SDK*> GetSDKAndMultipleResolve(const pkg::context::Context& ctx, framework::Deps& deps,
                                           resolver::MultipleObjectsArg& arg, const std::vector<std::string>& args) {
  ORU_ASSIGN_OR_RETURN(auto started, GetSDKAndConfig(ctx, deps));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *started.first, arg.Resolver(started.second, args)));
  return started.first;
}

}  // namespace cli::cmdcommon
