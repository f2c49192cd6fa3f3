// Host groups: how they are named on the command line, and the `host-group`
// subgroup of compute.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::hostgroup {

const resolver::Description& Description();

framework::Command CMD();

}  // namespace cli::public_::compute::hostgroup
