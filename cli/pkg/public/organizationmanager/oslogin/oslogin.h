// OS Login settings, profiles and user SSH keys of an organization.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::organizationmanager::oslogin {

framework::Command CMD();

// The settings commands and the user-ssh-key subgroup, built by CMD.
framework::Command getSettingsCommand();
framework::Command updateSettingsCommand();
framework::Command userSSHKeyCommand();

// How a user SSH key is named: by id only, never looked up.
const resolver::Description& userKeyDescription();

}  // namespace cli::public_::organizationmanager::oslogin
