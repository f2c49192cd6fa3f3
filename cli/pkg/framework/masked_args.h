// The command line as the trace log may show it: the values of the secret
// flags of the run's commands and the command's secret positional arguments
// are "*** hidden ***".
//
//   Args shown = framework::MaskedCommandLine(*root, env.Args);
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::framework {

// Only the flags of the commands on the run's path are bound, so the cost
// does not grow with the size of the tree. `root` must carry the global
// flags in its flag binder; the words are those after the program name.
Args MaskedCommandLine(Command& root, const Args& args);

// The names of the commands a command line runs through, found the same
// way: the root's first, the command it runs last ({"oru", "resource-manager",
// "folder", "get"}), as Command::Find takes them.
Args CommandPath(Command& root, const Args& args);

}  // namespace cli::framework
