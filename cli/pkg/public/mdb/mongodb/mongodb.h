// The `managed-mongodb` group (aliases `mongodb`, `mongo`): MongoDB clusters
// with their per-role resources and settings, hosts, shards, databases,
// users, backups and resource presets, on the shared managed-database
// engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::mongodb {

framework::Command CMD();

}  // namespace cli::public_::mdb::mongodb
