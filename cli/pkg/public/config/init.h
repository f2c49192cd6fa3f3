// The `init` dialogue: checks that the cloud answers, picks or creates a
// profile, asks for an OAuth token (or takes a federation), chooses a cloud,
// a folder and optionally a default zone, saving the profile after each step.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::config {

framework::Command InitCommand();

}  // namespace cli::public_::config
