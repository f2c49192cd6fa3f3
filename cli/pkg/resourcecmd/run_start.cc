// The start of a run: the SDK and the configuration, with the organization of
// a kind scoped by --organization-id.
#include "cli/pkg/resourcecmd/run_start.h"

namespace cli::resourcecmd::pieces {

void OrganizationFlag::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (scoped_) organization_.BindFlags(fs);
}

void OrganizationFlag::Apply(config::Config& config) const {
  if (scoped()) config.OrganizationID = organization_.GetOrganizationID(config);
}

Error Start(const framework::Context& ctx, framework::Deps& deps, sdk::SDK*& sdk, config::Config& config,
            const AfterSDK& after_sdk) {
  ORU_ASSIGN_OR_RETURN(sdk, deps.SDK(ctx));
  if (after_sdk) ORU_RETURN_IF_ERROR(after_sdk());
  ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
  return {};
}

Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization, sdk::SDK*& sdk,
            config::Config& config, const AfterSDK& after_sdk) {
  ORU_RETURN_IF_ERROR(Start(ctx, deps, sdk, config, after_sdk));
  organization.Apply(config);
  return {};
}

}  // namespace cli::resourcecmd::pieces
