// The start of a run: the SDK and the configuration, with the organization of
// a kind scoped by --organization-id.
#include "cli/pkg/resourcecmd/run_start.h"

#include "cli/pkg/cmdcommon/run.h"

namespace cli::resourcecmd::pieces {

void OrganizationFlag::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (scoped_) organization_.BindFlags(fs);
}

void OrganizationFlag::Apply(config::Config& config) const {
  if (scoped()) config.OrganizationID = organization_.GetOrganizationID(config);
}

Error Start(const framework::Context& ctx, framework::Deps& deps, sdk::SDK*& sdk, config::Config& config) {
  ORU_ASSIGN_OR_RETURN(auto started, cmdcommon::GetSDKAndConfig(ctx, deps));
  sdk = started.first;
  config = std::move(started.second);
  return {};
}

Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization,
            sdk::SDK*& sdk, config::Config& config) {
  ORU_RETURN_IF_ERROR(Start(ctx, deps, sdk, config));
  organization.Apply(config);
  return {};
}

}  // namespace cli::resourcecmd::pieces
