// The application-load-balancer group: load balancers with their listeners,
// SNI matches, locations, scaling and access logs, and the objects they route
// through (backend groups, HTTP routers with their virtual hosts and routes,
// target groups).
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::apploadbalancer {

framework::Command CMD();

}  // namespace cli::public_::apploadbalancer
