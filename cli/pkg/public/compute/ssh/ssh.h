// `compute ssh`, which connects to an instance with the system ssh client
// and a freshly signed short-lived certificate, and `compute ssh certificate
// export`, which stores such a key and certificate for use outside the tool.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::compute::ssh {

std::shared_ptr<framework::BindRunner> NewSSH();
std::shared_ptr<framework::BindRunner> NewCertExport();

}  // namespace cli::public_::compute::ssh
