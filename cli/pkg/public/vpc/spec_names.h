// Objects that key=value specs name by a key pair such as gateway-id and
// gateway-name: the names are looked up in the profile's folder, all in one
// step, before the specs are checked; an id is used as typed.
#pragma once

#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"

namespace cli::public_::vpc {

// Whether the names the specs give have been looked up yet.
enum class SpecNames { kLookedUp, kPending };

// Whether `pair`, a key of which a spec gave, names no object: its id empty
// as typed or as looked up. Before the lookup (kPending) a name given stands
// for the object it finds, so that the rest of the spec is checked before
// anything is looked up; the lookup tells a name it does not find. An empty
// name names none, as an empty id does.
bool SpecPairNamesNone(const resolver::Flag& pair, SpecNames names);

// The pairs' own rule, before any lookup: the first pair given both keys
// is refused with its "only one of" error.
fendral::errors::Error SpecPairRefusals(const std::vector<resolver::Flag*>& pairs);

// Runs the resolvers of the pairs whose name key was given (null entries
// skipped): a name is looked up into the pair's id; both keys of one pair
// give the pair's "only one of" error. With no names, nothing is called.
fendral::errors::Error ResolveSpecNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                        const std::vector<resolver::Flag*>& named);

}  // namespace cli::public_::vpc
