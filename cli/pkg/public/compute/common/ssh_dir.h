// The user's SSH directory as the compute commands make it: private to the
// user, as ssh expects.
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace cli::public_::compute::common {

// Makes the directory with mode 0700 when it is missing (its parent must
// exist); an existing one is left as it is.
fendral::errors::Error MakeSSHDirectory(const std::string& dir);

}  // namespace cli::public_::compute::common
