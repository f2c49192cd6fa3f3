// The message key set of the placement group commands: a constant that costs
// nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute::placementgroup {

inline constexpr api::i18n::KeySet kPlacementGroupKS = api::i18n::NewKeySet("cmd.compute.placement-group");

}  // namespace cli::public_::compute::placementgroup
