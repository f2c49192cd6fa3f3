// The capsentry subgroups and the tables of their messages.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::capsentry {

framework::Command CaptchaCommand();
framework::Command CaptchaPresetCommand();
void RegisterTables();

}  // namespace cli::public_::capsentry
