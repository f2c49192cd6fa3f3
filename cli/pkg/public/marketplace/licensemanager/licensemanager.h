// The `license-manager` subgroup of `marketplace`: licence instances of a
// folder, and the locks that bind an instance to a cloud resource. Both are
// named by id alone, taken as typed.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::marketplace::licensemanager {

framework::Command CMD();

const resolver::Description& InstanceDescription();
const resolver::Description& LockDescription();

}  // namespace cli::public_::marketplace::licensemanager
