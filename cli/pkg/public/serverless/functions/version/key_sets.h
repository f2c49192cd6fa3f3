// The message key set of the function version subgroup: a constant that costs
// nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::serverless::functions::version {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.serverless.function.version");

}  // namespace cli::public_::serverless::functions::version
