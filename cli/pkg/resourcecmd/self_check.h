// The tree's self-check: every method a command calls, every request field it
// fills (and the flag filling it) and every update-mask path it may send,
// proved against the schemas.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/described.h"

namespace cli::resourcecmd {

// The self-check's view of a tree: every use of every command built here
// (and of hand-written ones that are Described), with the command's path;
// groups that make their commands on demand make them on the way.
struct TreeUse {
  std::string command;  // "resource-manager folder update"
  MethodUse use;
};
std::vector<TreeUse> CollectUses(framework::Command& root);
// The problems of one use against the descriptor pool: an unknown method,
// a request or reply field that does not exist (a field a flag fills among
// them), a field row whose kind of value does not fit its field, a mask path
// that names no field of the request.
std::vector<std::string> CheckUse(const MethodUse& use);
// The problems of a command object's flag fields against the flags it bound
// into `bound`: a flag said to fill a field that the command does not have
// (the field itself is CheckUse's).
std::vector<std::string> CheckFlagFields(const Described& object, const pkg::cmdline::FlagSet& bound);

}  // namespace cli::resourcecmd
