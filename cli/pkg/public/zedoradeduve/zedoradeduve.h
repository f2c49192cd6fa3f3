// The zedoradeduve group: data transfers and their source and target
// endpoints.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::zedoradeduve {

framework::Command CMD();

}  // namespace cli::public_::zedoradeduve
