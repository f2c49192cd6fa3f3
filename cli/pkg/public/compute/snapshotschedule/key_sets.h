// The message key set of the snapshot schedule commands: a constant that costs
// nothing at start-up; nothing reads it.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute::snapshotschedule {

inline constexpr api::i18n::KeySet kKS = api::i18n::NewKeySet("cmd.compute.snapshot-schedule");

}  // namespace cli::public_::compute::snapshotschedule
