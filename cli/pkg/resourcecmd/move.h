// move: one object into another folder, named by --destination-folder-id or
// --destination-folder-name.
//
//   InOrder(Move(kind), {"id", "name", "async"})
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::resourcecmd {

// Move to --destination-folder-id / --destination-folder-name.
//   any_response: the operation's response is printed as it comes, without
//     a type check; otherwise it must be the kind's resource.
struct MoveSpec {
  std::string method = "Move";
  bool any_response = false;
};
std::shared_ptr<framework::BindRunner> Move(const Kind& kind, MoveSpec spec = {});

}  // namespace cli::resourcecmd
