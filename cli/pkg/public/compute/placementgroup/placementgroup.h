// Placement groups: how they are named on the command line, and the
// `placement-group` subgroup of compute.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::placementgroup {

const resolver::Description& PlacementGroupDescription();

framework::Command CMD();

}  // namespace cli::public_::compute::placementgroup
