#include "cli/pkg/public/serverless/common/secret_use.h"

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "sdk/gen/safebinsecret/safebinsecret.h"
#include "zarvok/cloud/safebin/v1/secret_service.oru.pb.h"

namespace cli::public_::serverless::common {

namespace sb = ::zarvok::cloud::safebin::v1;

fendral::errors::Result<std::string> SecretVersion(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                   const keyvalue::FlagSet& given, const std::string& id,
                                                   const std::string& name, const std::string& version_id) {
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(given, {"id", "name"}));
  std::string version = version_id;
  if (!given.Changed("version-id")) {
    sb::GetSecretRequest get;
    get.set_secret_id(id);
    ORU_ASSIGN_OR_RETURN(sb::Secret secret, sdk.SafebinSecret().Secret().Get(ctx, get));
    if (!secret.has_current_version() || secret.current_version().id().empty()) {
      return framework::clierrors::Newf("secret '{}' has no current version; give its version-id",
                                        given.Changed("name") ? name : id);
    }
    version = secret.current_version().id();
  }
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(given, "key"));
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(given, "environment-variable"));
  return version;
}

}  // namespace cli::public_::serverless::common
