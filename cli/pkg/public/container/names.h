// The short names the container group's files use beside those of all
// command groups: the registry schema's namespace.
#pragma once

#include "cli/pkg/public/names.h"

namespace zarvok::cloud::containerregistry::v1 {}

namespace cli::public_::container {

namespace cr = ::zarvok::cloud::containerregistry::v1;

}  // namespace cli::public_::container
