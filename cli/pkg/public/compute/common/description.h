// Compute kinds are named as every folder kind is.
#pragma once

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"

namespace cli::public_::compute::common {

using cmdcommon::descriptions::FolderKindDescription;
using cmdcommon::descriptions::IDResolverConstructor;

}  // namespace cli::public_::compute::common
