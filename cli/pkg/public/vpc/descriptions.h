// How the VPC kinds are named on the command line.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::vpc {

// Subnets: --subnet-id / --subnet-name, a name looked up in the profile's
// folder. Built on first use and kept for the life of the program.
const resolver::Description& SubnetDescription();

}  // namespace cli::public_::vpc
