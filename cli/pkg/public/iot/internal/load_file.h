// Reading the files the iot commands send, such as certificates.
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace cli::public_::iot::internal {

// The whole file as text; a failure is "unable to read file '<path>'" with
// the cause's lines after it.
fendral::errors::Result<std::string> LoadFileString(const std::string& path);

}  // namespace cli::public_::iot::internal
