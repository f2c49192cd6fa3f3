// The start of a run: the SDK and the configuration, with the organization of
// a kind scoped by --organization-id.
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::resourcecmd::pieces {

constexpr char kOrganizationFlag[] = "organization-id";

void OrganizationFlag::BindAt(pkg::cmdline::FlagSet& fs, OrganizationAt place) {
  if (at_ != OrganizationAt::kNone && at_ == place) organization_.BindFlags(fs);
}

void OrganizationFlag::BindRest(pkg::cmdline::FlagSet& fs) {
  if (at_ != OrganizationAt::kNone && fs.Lookup(kOrganizationFlag) == nullptr) organization_.BindFlags(fs);
}

Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization,
            sdk::SDK*& sdk, config::Config& config) {
  ORU_ASSIGN_OR_RETURN(sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
  if (organization.scoped()) config.OrganizationID = organization.organization_.GetOrganizationID(config);
  return {};
}

}  // namespace cli::resourcecmd::pieces
