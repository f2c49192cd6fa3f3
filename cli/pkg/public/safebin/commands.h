// What the safebin commands share.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/safebin/safebin.h"
#include "cli/pkg/resourcecmd/extra.h"

namespace cli::public_::safebin {

// payload get.
std::shared_ptr<framework::BindRunner> PayloadGetCommand();

// --payload of create (the version's entries) or add-version (changes to
// the base version), put into the request's repeated field `field`.
std::shared_ptr<resourcecmd::Extra> PayloadFlag(bool changes, std::string field);

// secret add-version.
std::shared_ptr<framework::BindRunner> AddVersionCommand();

}  // namespace cli::public_::safebin
