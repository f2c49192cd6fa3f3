// The loadtesting group: agents (virtual machines that generate the load),
// stored test configurations, and tests, which are started, followed with
// live progress, stopped and reported as tables.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::loadtesting {

// The kinds of the group, named by id only (--id or a positional id).
const resolver::Description& LoadtestingAgentDescription();
const resolver::Description& LoadtestingConfigDescription();
const resolver::Description& LoadtestingTestDescription();

// The `loadtesting` group with its subtree, made when it is entered.
framework::Command CMD();

// The subgroups, for the tree above.
framework::Command agentCommand();
framework::Command configCommand();
framework::Command testCommand();

// The text tables and the report's text form, registered once when the
// subtree is made.
void RegisterEncoders();

}  // namespace cli::public_::loadtesting
