// The message key set of the API gateway subgroup: a constant that costs
// nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::serverless::apigateway {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.serverless.apigateway");

}  // namespace cli::public_::serverless::apigateway
