// The version commands within their package.
#pragma once

#include <memory>
#include <vector>

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::functions::version {

std::shared_ptr<framework::BindRunner> NewVersionCreate();
// list, get, delete, set-tag, remove-tag, get-by-tag and logs, in the
// group's order around create (after list and get).
std::vector<framework::Command> VersionQueries();

}  // namespace cli::public_::serverless::functions::version
