// The `managed-sqlserver` group (alias `sqlserver`): SQL Server clusters,
// their hosts, databases, users, backups and resource presets, on the shared
// managed-database engine templates. Creating, restoring and starting a
// cluster, and changing its resource preset, are paid and need
// --confirm-payment.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::sqlserver {

framework::Command CMD();

}  // namespace cli::public_::mdb::sqlserver
