#include "cli/pkg/cmdcommon/organization.h"

namespace cli::cmdcommon {

void OrganizationCmd::BindFlags(pkg::cmdline::FlagSet& flags) {
  // Sent in the lookups and requests of the organization's objects: text.
  pkg::cmdline::MarkText(
      *flags.String(&OrganizationID, "organization-id", "", "", "Set the ID of the organization to use."));
}

std::string OrganizationCmd::GetOrganizationID(const config::Config& config) const {
  return OrganizationID.empty() ? config.OrganizationID : OrganizationID;
}

}  // namespace cli::cmdcommon
