// The message key set of the filesystem commands: a constant that costs nothing
// at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute::filesystem {

inline constexpr api::i18n::KeySet kKS = api::i18n::NewKeySet("cmd.compute.filesystem");

}  // namespace cli::public_::compute::filesystem
