// The container subgroup of serverless: containers themselves, rolling one
// back to an earlier revision, their access bindings and public invocation,
// and the revision subgroup.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::containers::container {

framework::Command Command();

}  // namespace cli::public_::serverless::containers::container
