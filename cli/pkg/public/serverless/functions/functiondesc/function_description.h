// How a function is named on the command line: a positional id or name with
// --id/--name, or --function-id/--function-name in the version commands; a
// name is looked up in the profile's folder.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::serverless::functions::functiondesc {

const resolver::Description& FunctionDescription();

}  // namespace cli::public_::serverless::functions::functiondesc
