/*
 * Turns plain seed values into stored image and snapshot messages, marked READY so that a test can
 * use them at once. Each function builds one message and hands its ownership to the cloud under
 * the full name of the service that answers for it.
 */
#include "tests/testcloud/compute_seeds.h"

#include <memory>

#include "zarvok/cloud/compute/v1/image.pb.h"
#include "zarvok/cloud/compute/v1/snapshot.pb.h"

namespace tests::testcloud {

namespace compute = zarvok::cloud::compute::v1;

void SeedImage(TestCloud& cloud, const ImageSeed& seed) {
  auto image = std::make_unique<compute::Image>();
  image->set_id(seed.id);
  image->set_folder_id(seed.folder_id);
  image->set_name(seed.name);
  image->set_family(seed.family);
  image->set_min_disk_size(seed.min_disk_size);
  image->set_storage_size(seed.storage_size);
  image->set_status(compute::Image::READY);
  // A zero time leaves created_at absent rather than set to the epoch; a seed with 100 gets a
  // timestamp of 100 seconds.
  if (seed.created_at != 0) image->mutable_created_at()->set_seconds(seed.created_at);
  cloud.Put("zarvok.cloud.compute.v1.ImageService", std::move(image));
}

void SeedSnapshot(TestCloud& cloud, const SnapshotSeed& seed) {
  auto snapshot = std::make_unique<compute::Snapshot>();
  snapshot->set_id(seed.id);
  snapshot->set_folder_id(seed.folder_id);
  snapshot->set_name(seed.name);
  snapshot->set_storage_size(seed.storage_size);
  snapshot->set_disk_size(seed.disk_size);
  snapshot->set_source_disk_id(seed.source_disk_id);
  snapshot->set_status(compute::Snapshot::READY);
  if (seed.created_at != 0) snapshot->mutable_created_at()->set_seconds(seed.created_at);
  cloud.Put("zarvok.cloud.compute.v1.SnapshotService", std::move(snapshot));
}

}  // namespace tests::testcloud
