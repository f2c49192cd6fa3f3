/*
 * Reads the size key of a local disk and turns it into an AttachedLocalDiskSpec message, with
 * BindFlags first and Parse after the text has been read.
 */
#include "cli/pkg/public/compute/localdisk/local_disk_spec.h"

#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::compute::localdisk {

void LocalDiskSpec::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs_ = std::move(fs);
  flags::StrictByteSizeVar(*fs_, &Size, "size", 0,
                           "The size of the local disk in bytes. You can also use M and T suffixes to specify MiB or "
                           "TiB respectively.");
}

fendral::errors::Result<common::ParsedSpec<AttachedLocalDiskSpec>> LocalDiskSpec::Parse(
    const std::string& /*folder_id*/) const {
  // Zero is also the default, so a missing key and "size=0" get the same error.
  if (Size == 0) return framework::clierrors::New("local disk size must be specified");
  common::ParsedSpec<AttachedLocalDiskSpec> out{.spec = std::make_unique<AttachedLocalDiskSpec>()};
  out.spec->set_size(Size);
  return out;
}

}  // namespace cli::public_::compute::localdisk
