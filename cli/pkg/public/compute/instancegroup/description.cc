/*
 * Builds, on first use, the two descriptors that tell the generic commands how an instance group
 * is named and which service, id field and resource message stand behind it; the kind points at
 * the description, so asking for the kind builds both.
 */
#include "cli/pkg/public/compute/common/description.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::instancegroup {

const resolver::Description& Description() {
  // Allocated once and never deleted, so references handed out stay valid even while other statics
  // are destroyed.
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("instance-group", "instance group name.", "instance group id.",
                                    sdk::sdkresolvers::InstanceGroupResolver, resolver::InstanceGroupArgResolver));
  return *kDesc;
}

const resourcecmd::Kind& Kind() {
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.instancegroup.InstanceGroupService",
      .id_field = "instance_group_id",
      .resource = "zarvok.cloud.compute.v1.instancegroup.InstanceGroup",
  };
  return *kKind;
}

}  // namespace cli::public_::compute::instancegroup
