// How disk placement groups are named on the command line.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::diskplacementgroup {

const resolver::Description& Description();

}  // namespace cli::public_::compute::diskplacementgroup
