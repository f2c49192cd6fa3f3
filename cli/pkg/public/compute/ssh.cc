#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/ssh/ssh.h"

namespace cli::public_::compute {

framework::Command SshCMD() {
  return framework::Command{
      .use = "ssh",
      .short_help = "Connect to instance",
      .sub_commands = {framework::Command{
          .use = "certificate",
          .short_help = "Manage certificates",
          .sub_commands = {framework::Command{
              .use = "export",
              .short_help = "Export certificate",
              .bind_runner = ssh::NewCertExport(),
          }},
      }},
      .bind_runner = ssh::NewSSH(),
  };
}

}  // namespace cli::public_::compute
