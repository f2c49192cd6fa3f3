// The dataproc group: data processing clusters, their subclusters and jobs,
// and the resource presets of their hosts.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::dataproc {

framework::Command CMD();

}  // namespace cli::public_::dataproc
