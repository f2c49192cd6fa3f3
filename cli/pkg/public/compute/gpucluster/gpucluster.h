// GPU clusters: how they are named on the command line, and the
// `gpu-cluster` subgroup of compute.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::gpucluster {

const resolver::Description& Description();

framework::Command CMD();

}  // namespace cli::public_::compute::gpucluster
