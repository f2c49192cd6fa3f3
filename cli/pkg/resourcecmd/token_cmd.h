// The run of a command that makes an IAM token of the profile's credentials
// and nothing else, the token then given to the command's own presentation:
//
//   .bind_runner = resourcecmd::TokenRunner([](framework::Deps&, const sdk::CreateIamTokenResponse& t) { ... }),
#pragma once

#include <functional>
#include <memory>

#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "fendral/errors/error.h"
#include "sdk/credentials.h"

namespace cli::resourcecmd {

// What the command makes of the token: its result, or the token written out
// by the command itself and an empty result.
using TokenPresenter =
    std::function<fendral::errors::Result<encoder::Value>(framework::Deps&, const sdk::CreateIamTokenResponse&)>;

std::shared_ptr<framework::BindRunner> TokenRunner(TokenPresenter present);

}  // namespace cli::resourcecmd
