// The runtime subgroup of serverless function: the runtimes versions may name.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::runtime {

framework::Command RuntimeCommand();

}  // namespace cli::public_::serverless::runtime
