// The `managed-redis` group (alias `redis`): Redis clusters, their hosts and
// shards, backups and resource presets, on the shared managed-database
// engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::redis {

framework::Command CMD();

}  // namespace cli::public_::mdb::redis
