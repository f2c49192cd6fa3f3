// What the function commands share within their package.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::serverless::functions::function {

inline constexpr char kLatestTag[] = "$latest";

const resourcecmd::Kind& FunctionKind();
std::shared_ptr<framework::BindRunner> FunctionLogs(const resourcecmd::Kind& kind);
std::shared_ptr<framework::BindRunner> FunctionInvokeCmd();

}  // namespace cli::public_::serverless::functions::function
