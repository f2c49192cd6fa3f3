// The revision commands' parts, shared by the package's files.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::containers::revision {

std::shared_ptr<framework::BindRunner> NewRevisionDeploy();

}  // namespace cli::public_::serverless::containers::revision
