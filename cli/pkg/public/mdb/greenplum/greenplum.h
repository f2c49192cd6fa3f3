// The `managed-greenplum` group (aliases `greenplum`, `gp`): Greenplum
// clusters, their master and segment hosts, PXF data sources, backups and
// resource presets, on the shared managed-database engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::greenplum {

framework::Command CMD();

}  // namespace cli::public_::mdb::greenplum
