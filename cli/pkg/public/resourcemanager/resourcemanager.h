// The resource-manager group: clouds and the folders inside them.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::resourcemanager {

framework::Command CMD();

// How clouds and folders are named on the command line; other groups read
// their flag names.
const resolver::Description& CloudDescription();
const resolver::Description& FolderDescription();

// The subgroups, built by CMD.
framework::Command CloudCMD();
framework::Command FolderCMD();

}  // namespace cli::public_::resourcemanager
