// Compute commands open their runs as every command does.
#pragma once

#include "cli/pkg/cmdcommon/run.h"

namespace cli::public_::compute::common {

using cmdcommon::GetSDKAndConfig;
using cmdcommon::GetSDKAndMultipleResolve;
using cmdcommon::GetSDKAndResolve;

}  // namespace cli::public_::compute::common
