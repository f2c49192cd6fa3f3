// How host groups are named on the command line.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::hostgroup {

const resolver::Description& Description();

}  // namespace cli::public_::compute::hostgroup
