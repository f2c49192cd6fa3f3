// The `capsentry` command group: captchas and captcha presets, named by id
// or by name in the profile's folder. The group is not released yet: the
// root is marked so and stays off the command line.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::capsentry {

framework::Command CMD();

const resolver::Description& CaptchaDescription();
const resolver::Description& CaptchaPresetDescription();

}  // namespace cli::public_::capsentry
