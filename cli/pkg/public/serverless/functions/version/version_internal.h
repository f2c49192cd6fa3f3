// The version commands within their package.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::functions::version {

std::shared_ptr<framework::BindRunner> NewVersionCreate();

}  // namespace cli::public_::serverless::functions::version
