// The `host-type` subgroup of compute: the host types a host group can be
// made of, read by id.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::compute::hosttype {

framework::Command CMD();

}  // namespace cli::public_::compute::hosttype
