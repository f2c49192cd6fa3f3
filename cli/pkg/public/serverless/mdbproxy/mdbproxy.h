// The database proxies of the serverless group: proxies to a managed
// PostgreSQL or ClickHouse cluster's database.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::serverless::mdbproxy {

const resolver::Description& MdbproxyDescription();

framework::Command Command();

}  // namespace cli::public_::serverless::mdbproxy
