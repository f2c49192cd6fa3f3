/*
 * Builds the two descriptions that tell the resolver how to turn an account's id or name into its
 * id. The service account takes the shared form for kinds that live in a folder, while the user
 * account is spelled out because its name is a login.
 */
#include "cli/pkg/cmdcommon/descriptions/account_description.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::cmdcommon::descriptions {

using sdk::sdkresolvers::Out;

const resolver::Description& ServiceAccountDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "service-account", "service account name.", "service account id.", sdk::sdkresolvers::ServiceAccountResolver,
          resolver::ServiceAccountArgResolver));
  return *kDesc;
}

const resolver::Description& UserAccountDescription() {
  // Never deleted, so the returned reference stays valid until the process ends.
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = {.ArgName = "user-account",
               .Short = {"id", "login"},
               .Full = {"user-account-id", "user-zarvok-login"}},
      .NameDescription = "user zarvok login.",
      .IDDescription = "user account id.",
      .GetByNameResolver =
          [](const config::Config&, std::string* out, const std::string& login) {
            // The config is left unused: a login is looked up without a folder. The id found is
            // written through `out`, as in the lookup by id.
            return resolver::UserAccountByLoginResolver(login, sdk::sdkresolvers::UserAccountByLoginResolver,
                                                        {Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) { return resolver::UserAccountArgResolver(id, {Out(out)}); },
  };
  return *kDesc;
}

}  // namespace cli::cmdcommon::descriptions
