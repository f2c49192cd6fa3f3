// The `cdn` command group: CDN resources with their caching and delivery
// options, origin groups and their origins, the cache of a resource and the
// CDN provider of a folder. Objects are named by id only.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::cdn {

framework::Command CMD();

const resolver::Description& OriginDescription();
const resolver::Description& OriginGroupDescription();
const resolver::Description& ResourceDescription();

}  // namespace cli::public_::cdn
