// The `managed-mysql` group (alias `mysql`): MySQL clusters, their hosts,
// databases, users, backups and resource presets, on the shared
// managed-database engine templates.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::mdb::mysql {

framework::Command CMD();

}  // namespace cli::public_::mdb::mysql
