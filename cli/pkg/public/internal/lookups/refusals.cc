/*
 * Folds the answers of several resolvers into one error, in list order.
 */
#include "cli/pkg/public/internal/lookups/refusals.h"

#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace cli::public_::lookups {

fendral::errors::Error Refusals(const std::vector<resolver::ResolverPtr>& resolvers) {
  fendral::errors::Error refused;
  for (const auto& r : resolvers) {
    // Append takes over the error so far and its result replaces it, so earlier refusals are kept.
    if (r) refused = sdk::sdkerrors::Append(std::move(refused), r->Refusal());
  }
  return refused;
}

}  // namespace cli::public_::lookups
