// Turns the credentials a profile chose into the SDK's credentials: IAM and
// OAuth tokens, account keys, federated sign-in, the instance's account.
#pragma once

#include <memory>

#include "cli/pkg/config/credentials.h"
#include "fendral/errors/error.h"
#include "sdk/credentials.h"

namespace cli::framework {

fendral::errors::Result<std::shared_ptr<sdk::Credentials>> SDKCredentials(
    const config::CredentialsChoice& choice, const std::shared_ptr<api::log::Logger>& logger);

}  // namespace cli::framework
