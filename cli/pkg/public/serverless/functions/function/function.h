// The function subgroup of serverless: functions themselves, invoking them,
// their logs, tag history, access bindings and scaling policies.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "api/pkg/backoff/backoff.h"
#include "cli/pkg/framework/command.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"

namespace cli::public_::serverless::functions::function {

framework::Command Command();

// The version behind a tag, asked for at most once a hold of `backoff`:
// nothing (and no call) while the hold lasts; each fetch starts a new one.
// A failed fetch leaves the hold as it was.
using Version = ::zarvok::cloud::serverless::functions::v1::Version;
fendral::errors::Result<std::optional<Version>> RefreshTag(
    api::backoff::Backoff& backoff, const std::function<fendral::errors::Result<Version>()>& fetch);

}  // namespace cli::public_::serverless::functions::function
