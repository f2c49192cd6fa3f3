// The `managed-kafka` group (alias `kafka`): Kafka clusters, their topics,
// users and connectors.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::kafka {

framework::Command CMD();

}  // namespace cli::public_::mdb::kafka
