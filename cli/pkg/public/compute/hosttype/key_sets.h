// The message key set of the host type commands: a constant that costs nothing
// at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute::hosttype {

inline constexpr api::i18n::KeySet kKS = api::i18n::NewKeySet("cmd.compute.host-type");

}  // namespace cli::public_::compute::hosttype
