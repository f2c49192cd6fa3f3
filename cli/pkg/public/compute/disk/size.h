// The size and type a new disk gets when the command line names none: the
// size of its image or snapshot, rounded up to whole GiB, else DefaultSize.
// Disk create and instance create share these.
//
//   ORU_ASSIGN_OR_RETURN(int64_t size, disk::SizeFromImage(ctx, sdk, image_id));
#pragma once

#include <cstdint>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"

namespace cli::public_::compute::disk {

inline constexpr int64_t kGiB = int64_t{1} << 30;
// The size of a disk made from nothing.
inline constexpr int64_t DefaultSize = 150 * kGiB;

// The edition's default disk type.
const std::string& DefaultType();

// `bytes` rounded up to whole GiB.
int64_t RoundUpToGiB(int64_t bytes);

// The image's min_disk_size, else its storage_size, rounded up to whole
// GiB; 1 GiB when it gives neither. The Get's error is returned unchanged.
fendral::errors::Result<int64_t> SizeFromImage(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                               const std::string& image_id);
// The snapshot's disk_size rounded up to whole GiB, else 1 GiB.
fendral::errors::Result<int64_t> SizeFromSnapshot(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                  const std::string& snapshot_id);

}  // namespace cli::public_::compute::disk
