// The group's engine row and what its commands share.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::mdb::greenplum {

// The subgroups, in the group's order.
framework::Command ClusterCMD();
framework::Command PXFCMD();
framework::Command HostsCMD();
framework::Command ResourcePresetCMD();

// How a Greenplum cluster is named on the command line.
const resolver::Description& ClusterDescription();
// The group's engine row.
const engine::Engine& GreenplumEngine();

// The text lines of the server's, the connection pooler's and PXF's records.
std::string FormatGreenplumLogLine(const engine::LogRecord& record);
std::string FormatPxfLogLine(const engine::LogRecord& record);

// cluster create and restore.
std::shared_ptr<framework::BindRunner> ClusterCreate(bool restore);

}  // namespace cli::public_::mdb::greenplum
