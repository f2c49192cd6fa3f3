// The revision subgroup of serverless container: revisions listed, shown
// and deployed from an image with their resources, secrets, storage mounts,
// network, scaling and log options.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::containers::revision {

framework::Command Command();

}  // namespace cli::public_::serverless::containers::revision
