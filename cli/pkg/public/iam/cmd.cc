/*
 * Builds the root command of the iam group, whose help names the organization of the public build
 * and whose subgroups come from a callback, so that making the root neither builds them nor
 * registers their encoders.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/iam/iam.h"

namespace cli::public_::iam {

framework::Command CMD() {
  return framework::Command{
      .use = "iam",
      .short_help = fmt::format("Manage {} Identity and Access Manager resources",
                                buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{
                RoleCMD(),
                ServiceAccountCMD(),
                KeyCMD(),
                AccessKeyCMD(),
                ApiKeyCMD(),
                UserAccountCMD(),
                CreateTokenCMD(),
                ServiceControlCMD(),
            };
          },
  };
}

}  // namespace cli::public_::iam
