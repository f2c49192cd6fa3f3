// How a serverless container is named on the command line: a positional id
// or name with --id/--name, or --container-id/--container-name in the
// revision commands and in other groups' commands that name a container; a
// name is looked up in the profile's folder, an id is confirmed by a Get.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::serverless::containers::containerdesc {

const resolver::Description& ContainerDescription();

}  // namespace cli::public_::serverless::containers::containerdesc
