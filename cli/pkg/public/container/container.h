// The `container` command group: container registries and docker's side of
// them, with the Kubernetes cluster and node-group trees mounted a second
// time.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::container {

framework::Command CMD();

}  // namespace cli::public_::container
