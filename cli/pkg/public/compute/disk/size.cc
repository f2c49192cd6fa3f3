#include "cli/pkg/public/compute/disk/size.h"

#include "cli/pkg/buildtype/buildtype.h"
#include "sdk/gen/compute/compute.h"
#include "zarvok/cloud/compute/v1/image_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_service.oru.pb.h"

namespace cli::public_::compute::disk {

namespace compute = ::zarvok::cloud::compute::v1;

const std::string& DefaultType() {
  static const std::string* const kType = new std::string(buildtype::GetParams().DefaultDiskType);
  return *kType;
}

int64_t RoundUpToGiB(int64_t bytes) { return (bytes + (kGiB - 1)) & ~(kGiB - 1); }

fendral::errors::Result<int64_t> SizeFromImage(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                               const std::string& image_id) {
  compute::GetImageRequest request;
  request.set_image_id(image_id);
  auto image = sdk.Compute().Image().Get(ctx, request);
  if (!image.ok()) return image.error();
  if (image->min_disk_size() != 0) return RoundUpToGiB(image->min_disk_size());
  if (image->storage_size() != 0) return RoundUpToGiB(image->storage_size());
  return kGiB;
}

fendral::errors::Result<int64_t> SizeFromSnapshot(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                  const std::string& snapshot_id) {
  compute::GetSnapshotRequest request;
  request.set_snapshot_id(snapshot_id);
  auto snapshot = sdk.Compute().Snapshot().Get(ctx, request);
  if (!snapshot.ok()) return snapshot.error();
  if (snapshot->disk_size() != 0) return RoundUpToGiB(snapshot->disk_size());
  return kGiB;
}

}  // namespace cli::public_::compute::disk
