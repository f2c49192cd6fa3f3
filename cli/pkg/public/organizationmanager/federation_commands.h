// The command objects of `organization-manager federation saml`, one per
// command; the tree in federation.cc puts them in order.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::organizationmanager {

std::shared_ptr<framework::BindRunner> NewFederationGet();
std::shared_ptr<framework::BindRunner> NewFederationList();
std::shared_ptr<framework::BindRunner> NewFederationCreate();
std::shared_ptr<framework::BindRunner> NewFederationUpdate();
std::shared_ptr<framework::BindRunner> NewFederationDelete();
std::shared_ptr<framework::BindRunner> NewFederationAddUserAccounts();
std::shared_ptr<framework::BindRunner> NewFederationDeleteUserAccounts();
std::shared_ptr<framework::BindRunner> NewFederationListUserAccounts();
std::shared_ptr<framework::BindRunner> NewFederationListOperations();

}  // namespace cli::public_::organizationmanager
