// The root command of the tool: its texts, the edition's list of command
// groups, the global flags with their completions and the --version flag.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_ {

// The root command with the compiled-in edition's groups.
std::unique_ptr<framework::Command> CMD();

// The root, set up for this run and converted into its node.
std::unique_ptr<framework::Command> NewCommand(const framework::Context& ctx, framework::Deps& deps);

}  // namespace cli::public_
