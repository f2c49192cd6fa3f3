// The settings flags that captchas and captcha presets share, as field rows:
// complexity, appearance and the two check types, with the description and
// labels that presets also carry.
#pragma once

#include <vector>

#include "cli/pkg/resourcecmd/field.h"

namespace cli::public_::capsentry::internal {

// The rows in binding order; `with_description` adds --description and
// --labels first.
std::vector<resourcecmd::Field> PresetsFlags(bool with_description);

}  // namespace cli::public_::capsentry::internal
