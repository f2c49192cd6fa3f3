/*
 * Builds the folder-kind description of a disk placement group on the first call, joining its name
 * and id resolvers, and returns that same undeleted object afterwards, so pointers kept to it stay
 * valid.
 */
#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::diskplacementgroup {

const resolver::Description& Description() {
  static const resolver::Description* const kDesc = new resolver::Description(common::FolderKindDescription(
      "disk-placement-group", "Disk placement group name.", "Disk placement group id.",
      sdk::sdkresolvers::DiskPlacementGroupResolver, resolver::DiskPlacementGroupArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::diskplacementgroup
