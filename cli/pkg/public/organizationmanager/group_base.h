// What the group and group-mapping commands share: the start of a run inside
// an organization.
//
//   ORU_ASSIGN_OR_RETURN(auto run, StartInOrganization(ctx, deps, organization_));
//   auto resolvers = ...;  // built from run.config
//   ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *run.sdk, resolvers));
#pragma once

#include <vector>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/organizationmanager/saml_helpers.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "sdk/sdk.h"

namespace cli::public_::organizationmanager {

// The run's SDK and its copy of the configuration, whose organization id is
// --organization-id when given: names then resolve in that organization.
using OrganizationRun = RunStart;

inline fendral::errors::Result<OrganizationRun> StartInOrganization(const framework::Context& ctx,
                                                                    framework::Deps& deps,
                                                                    const cmdcommon::OrganizationCmd& organization) {
  OrganizationRun run;
  ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
  run.config.OrganizationID = organization.GetOrganizationID(run.config);
  return run;
}

using resolver::ResolveAll;

}  // namespace cli::public_::organizationmanager
