/*
 * Decides whether a replacing change goes ahead, by a warning alone or by a question.
 */
#include "cli/pkg/cmdcommon/confirm.h"

#include "cli/pkg/interactive/interactive.h"

namespace cli::cmdcommon {

fendral::errors::Result<bool> ConfirmReplacing(framework::Deps& deps, const std::string& warning, bool yes) {
  if (!deps.Interactive() || yes) {
    // A failed write is returned as an error in place of true, so the caller does not go on
    // without the warning.
    ORU_RETURN_IF_ERROR(pkg::ioutil2::Warn(deps.Stderr(), warning));
    return true;
  }
  auto in = interactive::New(deps.Stdin(), deps.Stderr());
  ORU_ASSIGN_OR_RETURN(bool proceed, in.InputYesOrNo("WARN: " + warning + " Are you sure?", interactive::Default::kNo));
  if (!proceed) {
    ORU_RETURN_IF_ERROR(deps.Stderr().Write("The operation was canceled.\n"));
    return false;
  }
  return true;
}

}  // namespace cli::cmdcommon
