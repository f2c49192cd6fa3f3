// The short names the application-load-balancer group's files use beside
// those of all command groups: the schema's namespace.
#pragma once

#include "cli/pkg/public/names.h"

namespace zarvok::cloud::apploadbalancer::v1 {}

namespace cli::public_::apploadbalancer {

namespace v1 = ::zarvok::cloud::apploadbalancer::v1;

}  // namespace cli::public_::apploadbalancer
