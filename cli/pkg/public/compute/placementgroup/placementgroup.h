// How placement groups are named on the command line.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::placementgroup {

const resolver::Description& PlacementGroupDescription();

}  // namespace cli::public_::compute::placementgroup
