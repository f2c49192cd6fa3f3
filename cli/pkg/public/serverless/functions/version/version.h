// The version subgroup of serverless function: versions deployed from object
// storage, a local directory or file packed in memory, or a copy of another
// version.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::functions::version {

framework::Command VersionCommand();

}  // namespace cli::public_::serverless::functions::version
