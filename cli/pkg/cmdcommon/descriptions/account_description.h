// How accounts are named on the command line: a service account by id or by
// its name in the profile's folder, a user account by id or by its login.
//
//   auto sa = descriptions::ServiceAccountDescription().BindFlag(flags);  // --service-account-id/-name
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::cmdcommon::descriptions {

// Built on first use and kept for the life of the program.
const resolver::Description& ServiceAccountDescription();
const resolver::Description& UserAccountDescription();

}  // namespace cli::cmdcommon::descriptions
