// The iam group: roles, service accounts, keys, API and access keys, user
// accounts, IAM tokens and service controls.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::iam {

framework::Command CMD();

// Ids of these kinds are used as typed.
const resolver::Description& KeyDescription();
const resolver::Description& ServiceControlDescription();

// The subgroups and commands, built by CMD in its order.
framework::Command RoleCMD();
framework::Command ServiceAccountCMD();
framework::Command KeyCMD();
framework::Command AccessKeyCMD();
framework::Command ApiKeyCMD();
framework::Command UserAccountCMD();
framework::Command CreateTokenCMD();
framework::Command ServiceControlCMD();

}  // namespace cli::public_::iam
