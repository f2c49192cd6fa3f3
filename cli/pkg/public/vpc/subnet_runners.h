// The subnet's create and update, built apart for their two flag pairs (the
// network and the route table, each resolved in a step of its own), the zone
// fallback and the DHCP options.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::vpc {

std::shared_ptr<framework::BindRunner> SubnetCreateRunner();
std::shared_ptr<framework::BindRunner> SubnetUpdateRunner();

}  // namespace cli::public_::vpc
