// The message key set of what the iot commands share: a constant that costs
// nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::iot::internal {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.iot.common");

}  // namespace cli::public_::iot::internal
