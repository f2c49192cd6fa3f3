// The former name of pieces.h, still included by the managed-database groups.
#pragma once

#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::resourcecmd {
namespace internal = pieces;
}  // namespace cli::resourcecmd
