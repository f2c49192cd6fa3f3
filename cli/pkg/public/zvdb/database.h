// The zvdb group: databases, their backups and access bindings, storage
// types and resource presets.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::zvdb {

framework::Command CMD();

// A database named by id or name on the command line.
const resolver::Description& DatabaseDescription();

// database create and update.
std::shared_ptr<framework::BindRunner> DatabaseCreate();
std::shared_ptr<framework::BindRunner> DatabaseUpdate();

}  // namespace cli::public_::zvdb
