// The `backup` command group: the machines the backup service knows, their
// backups and archives, and backup policies applied to them. Objects are
// named by id only.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::backup {

framework::Command CMD();

}  // namespace cli::public_::backup
