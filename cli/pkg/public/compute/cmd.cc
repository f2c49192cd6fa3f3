#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/compute/common/description.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/public/compute/filesystem/filesystem.h"
#include "cli/pkg/public/compute/gpucluster/gpucluster.h"
#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/public/compute/hosttype/hosttype.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "cli/pkg/public/compute/snapshotschedule/snapshotschedule.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute {

framework::Command CMD() {
  return framework::Command{
      .use = "compute",
      .short_help = fmt::format("Manage {} Compute Rudud resources", buildtype::GetParams().Organization),
      // The children in their fixed order; each joins as its commands are built.
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{
                instance::InstanceCMD(),
                DiskCMD(),
                DiskTypeCMD(),
                ImageCMD(),
                SnapshotCMD(),
                snapshotschedule::CMD(),
                ZoneCMD(),
                instancegroup::CMD(),
                placementgroup::CMD(),
                hosttype::CMD(),
                hostgroup::CMD(),
                diskplacementgroup::CMD(),
                filesystem::CMD(),
                gpucluster::CMD(),
                SerialCMD(),
                SshCMD(),
            };
          },
  };
}

const resolver::Description& DiskDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(common::FolderKindDescription(
      "disk", "Disk name.", "Disk id.", sdk::sdkresolvers::DiskResolver, resolver::DiskArgResolver));
  return *kDesc;
}

const resolver::Description& ImageDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(common::FolderKindDescription(
      "image", "Image name.", "Image id.", sdk::sdkresolvers::ImageResolver, resolver::ImageArgResolver));
  return *kDesc;
}

const resolver::Description& SnapshotDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("snapshot", "Snapshot name.", "Snapshot id.", sdk::sdkresolvers::SnapshotResolver,
                                    resolver::SnapshotArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute
