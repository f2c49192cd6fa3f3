// The short names the command groups' files use, declared once for the whole
// of cli::public_: the result and error types, the command, the user errors
// and `rc` for the shared command shapes (each file includes the resourcecmd
// headers of the shapes it uses). A group's own names.h adds its schema's
// namespace.
#pragma once

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/command.h"
#include "fendral/errors/error.h"

namespace cli::resourcecmd {}

namespace cli::public_ {

namespace rc = resourcecmd;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;

}  // namespace cli::public_
