// What a command's lookups refuse of what they were given, asked before any
// of them runs. One resolution asks it of its own resolvers; a command that
// looks up in rounds (the later ones need what the first found) asks it of
// every round first, so that a flag's text or a pair's rule is told before
// the first call.
//
//   ORU_RETURN_IF_ERROR(lookups::Refusals(later));
//   ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, first));
#pragma once

#include <vector>

#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/error.h"

namespace cli::public_::lookups {

// Every refusal of the present (non-null) resolvers, gathered as one
// resolution gathers them; none when they refuse nothing.
fendral::errors::Error Refusals(const std::vector<resolver::ResolverPtr>& resolvers);

}  // namespace cli::public_::lookups
