#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::placementgroup {

const resolver::Description& PlacementGroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("placement-group", "Placement group name.", "Placement group id.",
                                    sdk::sdkresolvers::PlacementGroupResolver, resolver::PlacementGroupArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::placementgroup
