// The `marketplace` command group: the licence manager's instances and
// locks. The group is not released yet: its root is marked so and stays off
// the command line.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::marketplace {

framework::Command CMD();

}  // namespace cli::public_::marketplace
