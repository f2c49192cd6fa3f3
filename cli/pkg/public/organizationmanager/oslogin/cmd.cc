#include "cli/pkg/public/organizationmanager/oslogin/oslogin.h"

namespace cli::public_::organizationmanager::oslogin {

framework::Command CMD() {
  return framework::Command{
      .use = "oslogin",
      .aliases = {"os-login"},
      .short_help = "Setting up OS Login",
      .sub_commands = {getSettingsCommand(), updateSettingsCommand(), userSSHKeyCommand()},
  };
}

}  // namespace cli::public_::organizationmanager::oslogin
