// The `certificate-manager` command group: imported and managed TLS
// certificates, their content (chain and private key) written into files,
// their operations and access bindings.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::certificatemanager {

framework::Command CMD();

// A certificate by id, or by its name in the profile's folder.
const resolver::Description& CertificateDescription();

// The chain's certificates one after another, nothing between them.
std::string JoinChain(const std::vector<std::string>& chain);

}  // namespace cli::public_::certificatemanager
