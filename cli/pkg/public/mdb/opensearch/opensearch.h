// The `managed-opensearch` group (alias `opensearch`): OpenSearch clusters,
// their OpenSearch and Dashboards node groups, and their backups.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::opensearch {

framework::Command CMD();

}  // namespace cli::public_::mdb::opensearch
