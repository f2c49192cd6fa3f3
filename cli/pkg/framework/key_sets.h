// The message key set of the command framework: a constant that costs nothing
// at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::framework {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("framework");

}  // namespace cli::framework
