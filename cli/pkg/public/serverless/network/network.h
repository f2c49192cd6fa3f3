// The network subgroup of serverless: the cloud networks serverless
// resources use, what is connected to them, and their cleanup.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::serverless::network {

// A cloud network of the profile's folder by name; by id, one the platform
// knows as used.
const resolver::Description& NetworkDescription();

framework::Command Command();

}  // namespace cli::public_::serverless::network
