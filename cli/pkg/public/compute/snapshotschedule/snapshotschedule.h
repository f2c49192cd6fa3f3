// Snapshot schedules: how they are named on the command line, and the
// `snapshot-schedule` subgroup of compute.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::snapshotschedule {

const resolver::Description& Description();

framework::Command CMD();

}  // namespace cli::public_::compute::snapshotschedule
