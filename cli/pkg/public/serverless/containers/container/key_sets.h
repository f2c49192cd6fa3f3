// The message key set of the container subgroup: a constant that costs nothing
// at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::serverless::containers::container {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.serverless.container");

}  // namespace cli::public_::serverless::containers::container
