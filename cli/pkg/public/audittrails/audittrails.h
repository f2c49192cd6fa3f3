// The `audit-trails` command group: trails that deliver the cloud's audit
// events to a bucket, a log group or a data stream, with their operations and
// access bindings.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::audittrails {

framework::Command CMD();

// A trail by id, or by its name in the profile's folder.
const resolver::Description& TrailDescription();

}  // namespace cli::public_::audittrails
