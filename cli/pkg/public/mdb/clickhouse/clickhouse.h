// The `managed-clickhouse` group (alias `clickhouse`): ClickHouse clusters,
// their hosts, shards, databases, users and the service's catalogues, on the
// shared managed-database engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::clickhouse {

framework::Command CMD();

}  // namespace cli::public_::mdb::clickhouse
