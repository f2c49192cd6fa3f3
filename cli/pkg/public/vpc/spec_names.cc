#include "cli/pkg/public/vpc/spec_names.h"

namespace cli::public_::vpc {

bool SpecPairNamesNone(const resolver::Flag& pair, SpecNames names) {
  return names == SpecNames::kPending ? !pair.NamesObject() : pair.ID().empty();
}

fendral::errors::Error SpecPairRefusals(const std::vector<resolver::Flag*>& pairs) {
  for (const resolver::Flag* pair : pairs) ORU_RETURN_IF_ERROR(pair->PairRefusal());
  return nullptr;
}

fendral::errors::Error ResolveSpecNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                        const std::vector<resolver::Flag*>& named) {
  std::vector<resolver::ResolverPtr> resolvers;
  for (resolver::Flag* flag : named) {
    if (flag) resolvers.push_back(flag->Resolver(config, {resolver::Optional()}));
  }
  if (resolvers.empty()) return nullptr;
  return resolver::ResolveAll(ctx, sdk, resolvers);
}

}  // namespace cli::public_::vpc
