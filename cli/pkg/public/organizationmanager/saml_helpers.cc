#include "cli/pkg/public/organizationmanager/saml_helpers.h"

#include <cstdio>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace cli::public_::organizationmanager {

fendral::errors::Error RunStart::Load(const pkg::context::Context& ctx, framework::Deps& deps) {
  ORU_ASSIGN_OR_RETURN(sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
  return {};
}

}  // namespace cli::public_::organizationmanager
