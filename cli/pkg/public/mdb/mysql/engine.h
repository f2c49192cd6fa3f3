// The group's engine row: how a MySQL cluster is named on the command line,
// where its settings live, how its logs and hosts are read and written.
#pragma once

#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"

namespace cli::public_::mdb::mysql {

const engine::Engine& MySQLEngine();

// The text line of a log record: its raw line as the server wrote it.
std::string FormatMySQLLogLine(const engine::LogRecord& record);

// The database and user subgroups.
framework::Command DatabaseCMD();
framework::Command UserCMD();

}  // namespace cli::public_::mdb::mysql
