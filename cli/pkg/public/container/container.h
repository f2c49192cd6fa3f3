// The `container` command group: container registries, their repositories,
// docker's side of them, with the Kubernetes cluster and node-group trees
// mounted a second time.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::container {

framework::Command CMD();

// A registry: by name in the profile's folder, or by id.
const resolver::Description& RegistryDescription();
// A repository: by its full name, in no folder, or by id.
const resolver::Description& RepositoryDescription();

// A kind named by id alone, used as typed (images, scan results, lifecycle
// policies and their dry-run results), with its --id usage. Made once per
// caller and kept for the life of the program.
const resourcecmd::Kind& IdOnlyKind(const std::string& kind_word, std::string id_usage, std::string service,
                                    std::string id_field, std::string resource);

// The groups of CMD, each a new tree on every call.
framework::Command RegistryCommand();
framework::Command RepositoryCommand();
framework::Command ImageCommand();
framework::Command LifecyclePolicyCommand();

}  // namespace cli::public_::container
