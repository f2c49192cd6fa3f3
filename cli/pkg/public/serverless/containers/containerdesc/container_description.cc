/*
 * Builds one shared description of the container argument by handing the generic folder-kind
 * helper its help texts and the two resolvers, one for names and one for ids.
 */
#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::serverless::containers::containerdesc {

const resolver::Description& ContainerDescription() {
  // Built on first use and never deleted, so the returned reference stays valid until exit.
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "container", "Container name.", "Container id.", sdk::sdkresolvers::ContainerResolver,
          resolver::ContainerArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::serverless::containers::containerdesc
