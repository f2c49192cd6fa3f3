// Objects that key=value specs name by a key pair such as gateway-id and
// gateway-name: the names are looked up in the profile's folder, all in one
// step, before the specs are checked; an id is used as typed.
#pragma once

#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"

namespace cli::public_::vpc {

// Runs the resolvers of the pairs whose name key was given (null entries
// skipped): a name is looked up into the pair's id; both keys of one pair
// give the pair's "only one of" error. With no names, nothing is called.
fendral::errors::Error ResolveSpecNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                        const std::vector<resolver::Flag*>& named);

}  // namespace cli::public_::vpc
