// The organization-manager group: organizations, their users, groups, group
// mappings, SAML federations with their certificates, and OS Login.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::organizationmanager {

framework::Command CMD();

const resolver::Description& OrganizationDescription();
const resolver::Description& GroupDescription();
const resolver::Description& FederationDescription();

// The subgroups, built by CMD in its order.
framework::Command organizationCommand();
// federation, holding saml (with certificate) and group-mapping.
framework::Command federationCommand();
framework::Command samlCommand();
framework::Command certificateCommand();
framework::Command groupMappingCommand();
framework::Command userCommand();
framework::Command groupCommand();

}  // namespace cli::public_::organizationmanager
