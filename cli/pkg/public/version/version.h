// The `version` command and the version text that `--version` prints too.
#pragma once

#include <string>

#include "cli/pkg/framework/command.h"

namespace cli::public_::version {

// "Zarvok Rudud CLI 0.122.0 linux/amd64\n", then the build details as YAML
// when there are any.
std::string Version();

framework::Command CMD();

}  // namespace cli::public_::version
