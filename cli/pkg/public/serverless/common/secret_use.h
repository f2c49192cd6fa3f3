// One --secret use of a function version or a container revision: the
// secret, named by exactly one of its id and its name, and the version to
// mount, the one given or else the secret's current one.
//
//   ORU_ASSIGN_OR_RETURN(std::string version, SecretVersion(ctx, sdk, given, id, name, version_id));
#pragma once

#include <string>

#include "cli/pkg/keyvalue/flag_set.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"

namespace cli::public_::serverless::common {

// The version of the use whose properties are `given`, checked in this
// order: exactly one of `id` and `name` given; without a `version-id`, the
// secret `id` (a name looked up already) asked for its current version, one
// call; then `key` and `environment-variable` given. A failure of the use's
// own is a user error; a failed call is the call's error.
fendral::errors::Result<std::string> SecretVersion(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                   const keyvalue::FlagSet& given, const std::string& id,
                                                   const std::string& name, const std::string& version_id);

}  // namespace cli::public_::serverless::common
