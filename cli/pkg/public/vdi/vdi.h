// The desktops group: cloud desktops and the desktop groups they are made
// in, a desktop user's new password and a desktop's connection file.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::vdi {

// A desktop of the profile's folder: --id / --name or a positional value.
const resolver::Description& DesktopDescription();
// A desktop group alike; the kind word is "group".
const resolver::Description& DesktopGroupDescription();

// The `desktops` group with its subtree.
framework::Command CMD();

// The subgroups, for the tree above.
framework::Command DesktopCommand();
framework::Command DesktopGroupCommand();

// The table of lists of desktops, also printed by a group's list-desktops.
void RegisterDesktopTable();

}  // namespace cli::public_::vdi
