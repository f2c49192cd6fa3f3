// The user-account subgroup: accounts named by id or by their login.

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::iam {

namespace {

// The single source of what the generic get runner knows about user accounts: the service, the
// resource message and the request field that takes the id.
const resourcecmd::Kind& UserAccountKind() {
  // Built on the first call and never deleted, so a reference to it stays valid until the process
  // ends, whatever order static destructors run in.
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .description = &cmdcommon::descriptions::UserAccountDescription(),
      .service = "zarvok.cloud.iam.v1.UserAccountService",
      .id_field = "user_account_id",
      .resource = "zarvok.cloud.iam.v1.UserAccount",
  };
  return *kKind;
}

}  // namespace

// The leaf has no logic of its own: its runner is the generic one, configured by UserAccountKind
// alone, so a change of service or id field belongs there.
framework::Command UserAccountCMD() {
  return framework::Command{
      .use = "user-account",
      .aliases = {"user-accounts"},
      .short_help = "Manage user accounts",
      .sub_commands =
          {
              framework::Command{
                  .use = "get <USER-ACCOUNT-ID>|<USER-ACCOUNT-LOGIN> [<USER-ACCOUNT-ID>|<USER-ACCOUNT-LOGIN>] "
                         "[Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified user account",
                  .bind_runner = resourcecmd::Get(UserAccountKind()),
              },
          },
  };
}

}  // namespace cli::public_::iam
