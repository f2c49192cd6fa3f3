// The `webwarden` command group: web-security profiles with their rules,
// named by id or by name in the profile's folder. The group is not released
// yet: the root is marked so and stays off the command line.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::webwarden {

framework::Command CMD();

const resolver::Description& SecurityProfileDescription();

}  // namespace cli::public_::webwarden
