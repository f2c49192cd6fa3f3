// Filesystems: how they are named on the command line, the size a new one
// gets, and the `filesystem` subgroup of compute.
#pragma once

#include <cstdint>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute::filesystem {

// 150 GiB, for a create without --size.
inline constexpr int64_t DefaultSize = int64_t{150} << 30;

const resolver::Description& Description();

framework::Command CMD();

}  // namespace cli::public_::compute::filesystem
