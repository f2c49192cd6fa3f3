// The root command of the tool: its texts, the edition's list of command
// groups, the global flags with their completions and the --version flag.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_ {

// The root command with the compiled-in edition's groups. Each group's
// constructor gives its name and texts; its commands are made when a run
// enters the group or something walks the whole tree.
std::unique_ptr<framework::Command> CMD();

// The root from CMD, set up for this run and converted into its node. The
// run names its trace log from the same tree before it is converted.
std::unique_ptr<framework::Command> NewCommand(const framework::Context& ctx, framework::Deps& deps,
                                               std::unique_ptr<framework::Command> root);

}  // namespace cli::public_
