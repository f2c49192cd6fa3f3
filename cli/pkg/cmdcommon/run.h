// The openings of a command's run: the SDK and the configuration,
// and on request the objects named on the command line, resolved in one step.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "sdk/sdk.h"

namespace cli::cmdcommon {

// The SDK, then the configuration; an error of either is returned unchanged.
fendral::errors::Result<std::pair<sdk::SDK*, config::Config>> GetSDKAndConfig(const pkg::context::Context& ctx,
                                                                              framework::Deps& deps);
// GetSDKAndConfig, then the argument resolved; its id is read from `arg`.
fendral::errors::Result<sdk::SDK*> GetSDKAndResolve(const pkg::context::Context& ctx, framework::Deps& deps,
                                                    resolver::Arg& arg, const std::vector<std::string>& args);
// The same for several positional values, all resolved in one step.
fendral::errors::Result<sdk::SDK*> GetSDKAndMultipleResolve(const pkg::context::Context& ctx, framework::Deps& deps,
                                                            resolver::MultipleObjectsArg& arg,
                                                            const std::vector<std::string>& args);

}  // namespace cli::cmdcommon
