#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/snapshotschedule/snapshotschedule.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::snapshotschedule {

const resolver::Description& Description() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("snapshot-schedule", "Snapshot schedule name.", "Snapshot schedule id.",
                                    sdk::sdkresolvers::SnapshotScheduleResolver,
                                    resolver::SnapshotScheduleArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::snapshotschedule
