// Resolves an object argument the way a command does, for tests of resource
// descriptions.
#pragma once

#include <string>

#include "cli/pkg/config/config.h"
#include "cli/pkg/resolver/arg.h"
#include "sdk/sdk.h"

namespace oru::testing {

// Binds the description's argument, resolves the positional `text` (an id or
// a name) and stores the id found in `id`; returns the error's text, empty
// for none.
std::string ResolvePositional(sdk::SDK& sdk, const cli::resolver::Description& desc, const std::string& text,
                              const cli::config::Config& config, std::string* id);

}  // namespace oru::testing
