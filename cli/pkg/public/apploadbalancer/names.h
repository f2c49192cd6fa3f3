// The short names the application-load-balancer group's files use, declared
// once for the whole group: the schema's namespace, the result and error
// types, the command, the shared command shapes and the user errors.
#pragma once

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "fendral/errors/error.h"

namespace zarvok::cloud::apploadbalancer::v1 {}

namespace cli::public_::apploadbalancer {

namespace v1 = ::zarvok::cloud::apploadbalancer::v1;
namespace rc = resourcecmd;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;

}  // namespace cli::public_::apploadbalancer
