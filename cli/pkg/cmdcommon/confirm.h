// The confirmation before a change that replaces what the object holds (all
// its access bindings, all its IP permissions, all its rules).
//
//   ORU_ASSIGN_OR_RETURN(bool proceed, cmdcommon::ConfirmReplacing(deps, kWarning, yes_));
//   if (!proceed) return encoder::Value();
#pragma once

#include <string>

#include "cli/pkg/framework/deps.h"
#include "fendral/errors/error.h"

namespace cli::cmdcommon {

// A run that cannot ask, or one given --yes, prints `warning` as a warning
// line (pkg::ioutil2::Warn: "WARN: " and a line end around it) on standard
// error and goes on (true). Otherwise "WARN: ", `warning` and " Are you
// sure?" is asked, default no; a "no" prints "The operation was canceled."
// and gives false without an error.
fendral::errors::Result<bool> ConfirmReplacing(framework::Deps& deps, const std::string& warning, bool yes);

}  // namespace cli::cmdcommon
