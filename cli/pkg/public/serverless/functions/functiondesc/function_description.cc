/*
 * Builds the description of how a function is found by id or name on the first call and returns
 * that same object afterwards; it is never freed, so FunctionKind() can keep a pointer to it.
 */
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::serverless::functions::functiondesc {

const resolver::Description& FunctionDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "function", "Function name.", "Function id.", sdk::sdkresolvers::FunctionResolver,
          resolver::FunctionArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::serverless::functions::functiondesc
