// The test cloud's compute answers through the generated clients: the newest
// image of a family, disks keeping what their create, move and relocate
// requests give, and the seeded images and snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/pkg/grpc/util/status.h"
#include "pkg/grpcstatus/status.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/image_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_service.oru.pb.h"

namespace tests::testcloud {
namespace {

namespace compute = zarvok::cloud::compute::v1;
using fendral::errors::TextOf;

// Makes a client per call from the fixture's SDK, so a test reads and writes through the same
// generated clients as real callers, while seeds go straight into cloud_.
class ComputeCloudTest : public oru::testing::CloudClientsTest {
 protected:
  compute::DiskServiceClient Disks() { return sdk_->ServiceClient<compute::DiskServiceClient>(); }
  compute::ImageServiceClient Images() { return sdk_->ServiceClient<compute::ImageServiceClient>(); }
  compute::SnapshotServiceClient Snapshots() { return sdk_->ServiceClient<compute::SnapshotServiceClient>(); }

  // Reads the disk back with Get, so a test sees what the cloud kept and not just what an
  // operation answered. EXPECT is used because ASSERT cannot return from a function with a value;
  // after a failure the caller gets an empty disk and its own comparisons go on.
  compute::Disk StoredDisk(const std::string& id) {
    compute::GetDiskRequest get;
    get.set_disk_id(id);
    auto disk = Disks().Get(ctx_, get);
    EXPECT_TRUE(disk.ok()) << TextOf(disk.error());
    return disk.ok() ? *disk : compute::Disk();
  }
};

// The seeding order differs from the order of creation times, so neither the first nor the last
// image seeded passes for the newest.
TEST_F(ComputeCloudTest, LatestByFamilyIsTheNewestOfTheFolder) {
  SeedImage(*cloud_, {.id = "image-old", .folder_id = "folder-1", .family = "base-os", .created_at = 100});
  SeedImage(*cloud_, {.id = "image-new", .folder_id = "folder-1", .family = "base-os", .created_at = 300});
  // Seeded after the newest, but older.
  SeedImage(*cloud_, {.id = "image-mid", .folder_id = "folder-1", .family = "base-os", .created_at = 200});
  // This is the latest image of the family in the whole cloud. A lookup that ignored the folder
  // would answer it for folder-1 instead of image-new, whose time is 300.
  SeedImage(*cloud_, {.id = "image-other", .folder_id = "folder-2", .family = "base-os", .created_at = 900});
  SeedImage(*cloud_, {.id = "tie-1", .folder_id = "folder-1", .family = "tied", .created_at = 50});
  SeedImage(*cloud_, {.id = "tie-2", .folder_id = "folder-1", .family = "tied", .created_at = 50});
  // Its family is the empty string, the same value the last case asks for, so a bare comparison of
  // families would wrongly find it.
  SeedImage(*cloud_, {.id = "no-family", .folder_id = "folder-1"});

  struct Case {
    const char* what;
    std::string folder, family;
    std::string want;  // "" for NOT_FOUND
  };
  for (const Case& c : std::vector<Case>{
           {"the latest created, not the last seeded", "folder-1", "base-os", "image-new"},
           {"the same family in another folder", "folder-2", "base-os", "image-other"},
           {"of equal times the one seeded last", "folder-1", "tied", "tie-2"},
           {"a family the folder lacks", "folder-3", "tied", ""},
           {"an unknown family", "folder-1", "desktop", ""},
           {"no family matches no image, not the one without a family", "folder-1", "", ""},
       }) {
    compute::GetImageLatestByFamilyRequest request;
    request.set_folder_id(c.folder);
    request.set_family(c.family);
    auto image = Images().GetLatestByFamily(ctx_, request);
    // A failure must carry NOT_FOUND, so an unrelated error does not pass for a missing image.
    if (c.want.empty()) {
      ASSERT_FALSE(image.ok()) << c.what << ": " << image->id();
      EXPECT_EQ(api::grpc::util::StatusFromError(image.error()).first.code, pkg::grpcstatus::Code::kNotFound)
          << c.what << ": " << TextOf(image.error());
    } else {
      ASSERT_TRUE(image.ok()) << c.what << ": " << TextOf(image.error());
      EXPECT_EQ(image->id(), c.want) << c.what;
    }
  }

  // An image made through the service is found too.
  compute::CreateImageRequest create;
  // None of the images seeded above lies in folder-4 or has this family, so a match can come only
  // from the Create call.
  create.set_folder_id("folder-4");
  create.set_family("made");
  create.set_disk_id("disk-1");
  ASSERT_TRUE(Images().Create(ctx_, create).ok());
  compute::GetImageLatestByFamilyRequest request;
  request.set_folder_id("folder-4");
  request.set_family("made");
  auto made = Images().GetLatestByFamily(ctx_, request);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  EXPECT_EQ(made->family(), "made");
  EXPECT_FALSE(made->id().empty());
}

TEST_F(ComputeCloudTest, DiskKeepsItsSizePlacementAndSource) {
  // Each row fills at most one of the two source ids, and want is the oneof member the disk must
  // then report.
  struct Case {
    const char* what;
    std::string image_id, snapshot_id;
    compute::Disk::SourceCase want;
  };
  for (const Case& c : std::vector<Case>{
           {"empty", "", "", compute::Disk::SOURCE_NOT_SET},
           {"from an image", "image-1", "", compute::Disk::kSourceImageId},
           {"from a snapshot", "", "snapshot-1", compute::Disk::kSourceSnapshotId},
       }) {
    compute::CreateDiskRequest create;
    create.set_folder_id("folder-1");
    create.set_zone_id("zone-a");
    // 11 GiB is 11811160064 bytes, which does not fit in 32 bits, so a size cut to an int on its
    // way would show.
    create.set_size(11 * kGiB);
    create.set_block_size(8192);
    // The ids are set only when given, so the first row sends a request that names no source and
    // must yield SOURCE_NOT_SET.
    if (!c.image_id.empty()) create.set_image_id(c.image_id);
    if (!c.snapshot_id.empty()) create.set_snapshot_id(c.snapshot_id);
    create.mutable_disk_placement_policy()->set_placement_group_id("dpg-1");
    create.mutable_disk_placement_policy()->set_placement_group_partition(2);
    auto op = Disks().Create(ctx_, create);
    ASSERT_TRUE(op.ok()) << c.what << ": " << TextOf(op.error());
    compute::Disk answered;
    ASSERT_TRUE(op->response().UnpackTo(&answered)) << c.what;
    // Both copies are checked: a create that answers the right disk but stores another one fails
    // on the second.
    for (const compute::Disk& disk : {answered, StoredDisk(answered.id())}) {
      EXPECT_EQ(disk.size(), 11 * kGiB) << c.what;
      EXPECT_EQ(disk.block_size(), 8192) << c.what;
      EXPECT_EQ(disk.disk_placement_policy().placement_group_id(), "dpg-1") << c.what;
      EXPECT_EQ(disk.disk_placement_policy().placement_group_partition(), 2) << c.what;
      EXPECT_EQ(disk.source_case(), c.want) << c.what;
      // The getter of a oneof member that is not the active one returns an empty string, so these
      // two comparisons hold in every row, also for the id the row leaves empty.
      EXPECT_EQ(disk.source_image_id(), c.image_id) << c.what;
      EXPECT_EQ(disk.source_snapshot_id(), c.snapshot_id) << c.what;
    }
  }
}

// Runs move and then relocate on one disk, so the final read also shows that the second change
// kept the result of the first.
TEST_F(ComputeCloudTest, DiskMoveAndRelocateChangeTheStoredDisk) {
  compute::CreateDiskRequest create;
  create.set_folder_id("folder-1");
  create.set_zone_id("zone-a");
  create.set_size(kGiB);
  create.mutable_disk_placement_policy()->set_placement_group_id("dpg-1");
  auto op = Disks().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << TextOf(op.error());
  compute::Disk disk;
  ASSERT_TRUE(op->response().UnpackTo(&disk));

  compute::MoveDiskRequest move;
  move.set_disk_id(disk.id());
  move.set_destination_folder_id("folder-2");
  auto moved = Disks().Move(ctx_, move);
  ASSERT_TRUE(moved.ok()) << TextOf(moved.error());
  compute::Disk answered;
  ASSERT_TRUE(moved->response().UnpackTo(&answered));
  EXPECT_EQ(answered.folder_id(), "folder-2");

  compute::RelocateDiskRequest relocate;
  relocate.set_disk_id(disk.id());
  relocate.set_destination_zone_id("zone-b");
  relocate.mutable_disk_placement_policy()->set_placement_group_id("dpg-2");
  ASSERT_TRUE(Disks().Relocate(ctx_, relocate).ok());
  compute::Disk stored = StoredDisk(disk.id());
  // The relocate request names no folder, so folder-2 here proves that the earlier move was stored
  // and survived; the size likewise has to stay as created.
  EXPECT_EQ(stored.folder_id(), "folder-2");
  EXPECT_EQ(stored.zone_id(), "zone-b");
  EXPECT_EQ(stored.disk_placement_policy().placement_group_id(), "dpg-2");
  EXPECT_EQ(stored.size(), kGiB);

  // A disk the cloud does not hold.
  move.set_disk_id("disk-none");
  // The request is the earlier move with another disk id, so the unknown disk is the one
  // difference from the call that succeeded.
  EXPECT_FALSE(Disks().Move(ctx_, move).ok());
}

TEST_F(ComputeCloudTest, SeededSizesAndSnapshotSource) {
  // The sizes differ (10 and 3 GiB here, 20 and 1 GiB for the snapshot), so a seed that swapped
  // two size fields would be caught.
  SeedImage(*cloud_, {.id = "image-1", .folder_id = "folder-1", .name = "base", .min_disk_size = 10 * kGiB,
                      .storage_size = 3 * kGiB});
  SeedSnapshot(*cloud_, {.id = "snapshot-1", .folder_id = "folder-1", .name = "nightly", .storage_size = kGiB,
                         .disk_size = 20 * kGiB, .source_disk_id = "disk-1"});
  compute::GetImageRequest get_image;
  get_image.set_image_id("image-1");
  auto image = Images().Get(ctx_, get_image);
  ASSERT_TRUE(image.ok()) << TextOf(image.error());
  EXPECT_EQ(image->min_disk_size(), 10 * kGiB);
  EXPECT_EQ(image->storage_size(), 3 * kGiB);
  EXPECT_EQ(image->status(), compute::Image::READY);

  compute::ListSnapshotsRequest list;
  list.set_folder_id("folder-1");
  auto snapshots = Snapshots().SnapshotIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(snapshots.ok()) << TextOf(snapshots.error());
  // An ASSERT, because the lines below index the first element and must not run on an empty list.
  ASSERT_EQ(snapshots->size(), 1u);
  EXPECT_EQ((*snapshots)[0].disk_size(), 20 * kGiB);
  EXPECT_EQ((*snapshots)[0].storage_size(), kGiB);
  EXPECT_EQ((*snapshots)[0].name(), "nightly");

  compute::CreateSnapshotRequest create;
  create.set_folder_id("folder-1");
  // The seeded snapshot comes from disk-1, so disk-7 in the answer can only be taken from this
  // request.
  create.set_disk_id("disk-7");
  auto op = Snapshots().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << TextOf(op.error());
  compute::Snapshot made;
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.source_disk_id(), "disk-7");
}

}  // namespace
}  // namespace tests::testcloud
