// The `managed-elasticsearch` group (alias `elasticsearch`): Elasticsearch
// clusters, their hosts, extensions and backups, and the resource presets.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::elasticsearch {

framework::Command CMD();

}  // namespace cli::public_::mdb::elasticsearch
