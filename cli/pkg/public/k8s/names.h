// The short names the Kubernetes group's files use beside those of all
// command groups: the schema's namespace.
#pragma once

#include "cli/pkg/public/names.h"

namespace zarvok::cloud::k8s::v1 {}

namespace cli::public_::k8s {

namespace v1 = ::zarvok::cloud::k8s::v1;

}  // namespace cli::public_::k8s
