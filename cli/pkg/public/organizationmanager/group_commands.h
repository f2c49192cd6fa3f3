// The command objects of the group subgroup that the shared resource command
// shapes do not cover (they all take --organization-id for the group's name);
// group.cc puts them in its tree.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::organizationmanager {

std::shared_ptr<framework::BindRunner> NewGroupGet();
std::shared_ptr<framework::BindRunner> NewGroupCreate();
std::shared_ptr<framework::BindRunner> NewGroupUpdate();
std::shared_ptr<framework::BindRunner> NewGroupDelete();
std::shared_ptr<framework::BindRunner> NewGroupListOperations();
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingsList();
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingsSet();
// add-access-binding (true) or remove-access-binding (false).
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingUpdate(bool add);
std::shared_ptr<framework::BindRunner> NewGroupListMembers();
// add-members (true) or remove-members (false).
std::shared_ptr<framework::BindRunner> NewGroupMembersUpdate(bool add);

}  // namespace cli::public_::organizationmanager
