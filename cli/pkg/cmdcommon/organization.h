// The --organization-id flag that commands working on an organization share.
#pragma once

#include <string>

#include "cli/pkg/config/config.h"
#include "pkg/cmdline/flag.h"

namespace cli::cmdcommon {

struct OrganizationCmd {
  std::string OrganizationID;

  void BindFlags(pkg::cmdline::FlagSet& flags);
  // The flag's value when given, else the profile's organization id.
  std::string GetOrganizationID(const config::Config& config) const;
};

}  // namespace cli::cmdcommon
