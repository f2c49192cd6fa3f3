// The `managed-postgresql` group (aliases `postgresql`, `postgres`): PostgreSQL
// clusters and their hosts, on the shared managed-database engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::postgresql {

framework::Command CMD();

}  // namespace cli::public_::mdb::postgresql
