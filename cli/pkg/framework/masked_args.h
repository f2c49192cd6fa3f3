// The command line as the trace log may show it, read against the declared
// tree before any node is built: the values of the secret flags and the
// command's secret positional arguments are "*** hidden ***", as
// pkg/cmdline/shown_line.h says.
//
//   Args shown = framework::MaskedCommandLine(*root, env.Args);
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::framework {

// Only the flags of the commands on the run's path are bound (and those of
// the commands below a group the path ends at, when a flag may be theirs),
// so the cost of a run that names its command does not grow with the size
// of the tree. `root` must carry the global flags in its flag binder; the
// words are those after the program name.
Args MaskedCommandLine(Command& root, const Args& args);

// The names of the commands a command line runs through, found the same
// way: the root's first, the command it runs last ({"oru", "resource-manager",
// "folder", "get"}), as Command::Find takes them.
Args CommandPath(Command& root, const Args& args);

}  // namespace cli::framework
