// The command objects of the group subgroup that the shared resource command
// shapes do not cover; group.cc puts them in its tree.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::organizationmanager {

// add-members (true) or remove-members (false): one member delta built from
// --subject-id and the command's action.
std::shared_ptr<framework::BindRunner> NewGroupMembersUpdate(bool add);

}  // namespace cli::public_::organizationmanager
