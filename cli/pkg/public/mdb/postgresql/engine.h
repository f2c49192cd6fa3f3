// The group's engine row and what its commands share: how a PostgreSQL
// cluster is named on the command line, the lines its logs print as, the
// user settings, and the database and user subgroups.
#pragma once

#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::mdb::postgresql {

// The database and user subgroups.
framework::Command DatabaseCMD();
framework::Command UserCMD();

// The nine user settings: keys of --user and flags of user create and update.
const std::vector<resourcecmd::Field>& UserSettingsRows();

// How a PostgreSQL cluster is named on the command line.
const resolver::Description& ClusterDescription();
// The group's engine row.
const engine::Engine& PostgreSQLEngine();

// The text lines of a server log record and of a connection pooler's.
std::string FormatPostgreSQLLogLine(const engine::LogRecord& record);
std::string FormatPoolerLogLine(const engine::LogRecord& record);

}  // namespace cli::public_::mdb::postgresql
