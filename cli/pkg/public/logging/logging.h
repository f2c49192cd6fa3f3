// The logging group's pieces other groups name: the log group kind
// (--log-group-id / --log-group-name), looked up by name in the profile's
// folder or read by id.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::logging {

const resolver::Description& LogGroupDescription();

}  // namespace cli::public_::logging
