// How GPU clusters are named on the command line.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::gpucluster {

const resolver::Description& Description();

}  // namespace cli::public_::compute::gpucluster
