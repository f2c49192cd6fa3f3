// Stored images and snapshots for tests of disk creation, whose size comes
// from the source: an image's min_disk_size or storage_size, a snapshot's
// disk_size.
//
//   SeedImage(*cloud, {.id = "image-1", .folder_id = "folder-1", .family = "base-os", .min_disk_size = 10 * kGiB});
#pragma once

#include <cstdint>
#include <string>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

inline constexpr int64_t kGiB = int64_t{1} << 30;

struct ImageSeed {
  std::string id;
  std::string folder_id;
  std::string name;
  std::string family;
  int64_t min_disk_size = 0;
  int64_t storage_size = 0;
  // Seconds since the epoch; the newest image of a family is the one with the
  // latest time (of equal times, the one seeded last).
  int64_t created_at = 0;
};

struct SnapshotSeed {
  std::string id;
  std::string folder_id;
  std::string name;
  int64_t storage_size = 0;
  int64_t disk_size = 0;
  std::string source_disk_id;
  int64_t created_at = 0;
};

// Stores a READY image or snapshot in the compute image or snapshot service.
void SeedImage(TestCloud& cloud, const ImageSeed& seed);
void SeedSnapshot(TestCloud& cloud, const SnapshotSeed& seed);

}  // namespace tests::testcloud
