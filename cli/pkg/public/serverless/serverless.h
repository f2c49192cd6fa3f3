// The serverless group: functions with their versions, and the other
// serverless resources as their subgroups are built.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless {

framework::Command CMD();

}  // namespace cli::public_::serverless
