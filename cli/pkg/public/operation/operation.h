// The `operation` group: look at operations by id and wait for one that an
// earlier command left running.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::operation {

framework::Command CMD();

framework::Result<encoder::Value> Get(const framework::Context& ctx, framework::Deps& deps,
                                      const framework::Args& ids);
framework::Result<encoder::Value> Wait(const framework::Context& ctx, framework::Deps& deps,
                                       const framework::Args& ids);

}  // namespace cli::public_::operation
