// The message key set of the completion command: a constant that costs nothing
// at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::completion {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.completion");

}  // namespace cli::public_::completion
