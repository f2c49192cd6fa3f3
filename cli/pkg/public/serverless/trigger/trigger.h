// The serverless trigger commands: the commands shared by every trigger and
// the create and update commands of the trigger kinds.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::serverless::trigger {

const resolver::Description& TriggerDescription();

framework::Command Command();

}  // namespace cli::public_::serverless::trigger
