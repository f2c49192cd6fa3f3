// The short names the instance commands' files use beside those of all
// command groups: the schema's namespace and the instance service.
#pragma once

#include "cli/pkg/public/names.h"

namespace zarvok::cloud::compute::v1 {}

namespace cli::public_::compute::instance {

namespace v1 = ::zarvok::cloud::compute::v1;

// The instance service, as the calls' self-check names it.
inline constexpr const char* kService = "zarvok.cloud.compute.v1.InstanceService";

}  // namespace cli::public_::compute::instance
