/*
 * Reads the --secret uses of a command and finds the version each one mounts. The constructor ties
 * the keys of a use to the fields of a SecretUse, and Check then tests which keys were given,
 * without any call. SecretVersion comes last and relies on `use.id`, so a secret given by name
 * must have its id looked up in between.
 */
#include "cli/pkg/public/serverless/common/secret_use.h"

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "sdk/gen/safebinsecret/safebinsecret.h"
#include "zarvok/cloud/safebin/v1/secret_service.oru.pb.h"

namespace cli::public_::serverless::common {

namespace sb = ::zarvok::cloud::safebin::v1;
using fendral::errors::Error;

SecretUses::SecretUses()
    : KeyValueSpecs([](SecretUse& s, keyvalue::FlagSet& fs) {
        fs.StringVar(&s.name, "name", "", "Specifies the secret name");
        fs.StringVar(&s.id, "id", "", "Specifies the secret id");
        fs.StringVar(&s.version_id, "version-id", "",
                     "Specifies the secret version id. If not provided, current version of the secret will be used.");
        fs.StringVar(&s.key, "key", "", "Specifies key of the entry in the secret to use.");
        fs.StringVar(&s.environment_variable, "environment-variable", "",
                     "Specifies environment variable name that the secret value will be loaded to.");
      }) {}

Error SecretUses::Check() const {
  for (const auto& spec : specs()) {
    const keyvalue::FlagSet& given = *spec.properties;
    // Each later rule runs only if the ones before it passed, so the user sees the first broken
    // rule of the first bad use.
    Error err = flags::ExactlyOneFlagChanged(given, {"id", "name"});
    if (!err) err = flags::FlagMustBeChanged(given, "key");
    if (!err) err = flags::FlagMustBeChanged(given, "environment-variable");
    if (err) return framework::clierrors::AddToMessage(err, "flag --{}", "secret");
  }
  return nullptr;
}

fendral::errors::Result<std::string> SecretVersion(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                   const SecretUse& use, const keyvalue::FlagSet& given) {
  // A version-id that was given is returned as typed, with no call.
  if (given.Changed("version-id")) return use.version_id;
  sb::GetSecretRequest get;
  get.set_secret_id(use.id);
  ORU_ASSIGN_OR_RETURN(sb::Secret secret, sdk.SafebinSecret().Secret().Get(ctx, get));
  if (!secret.has_current_version() || secret.current_version().id().empty()) {
    // Names the secret the way the user did, as `use.id` may be a looked-up id they never typed.
    return framework::clierrors::Newf("secret '{}' has no current version; give its version-id",
                                      given.Changed("name") ? use.name : use.id);
  }
  return secret.current_version().id();
}

}  // namespace cli::public_::serverless::common
