// The message key set of the disk placement group commands: a constant that
// costs nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute::diskplacementgroup {

inline constexpr api::i18n::KeySet kKS = api::i18n::NewKeySet("cmd.compute.disk-placement-group");

}  // namespace cli::public_::compute::diskplacementgroup
