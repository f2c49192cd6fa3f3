// Disk placement groups: how they are named on the command line (disk create
// and relocate name theirs the same way), and the `disk-placement-group`
// subgroup of compute.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::diskplacementgroup {

const resolver::Description& Description();

framework::Command CMD();

}  // namespace cli::public_::compute::diskplacementgroup
