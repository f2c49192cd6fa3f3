// What the certificate-manager commands share.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/certificatemanager/certificatemanager.h"

namespace cli::public_::certificatemanager {

// certificate content.
std::shared_ptr<framework::BindRunner> ContentCommand();

}  // namespace cli::public_::certificatemanager
