#include "cli/pkg/public/compute/filesystem/filesystem_spec.h"

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resolver/combinators.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::filesystem {

namespace sr = sdk::sdkresolvers;

void FilesystemSpec::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs_ = std::move(fs);
  fs_->StringVar(&Mode, "mode", "rw",
                 "Specifies the mode of the filesystem. Supported options are 'rw' for read-write, and 'ro' for "
                 "read-only.If omitted, 'rw' is used as a default.");
  common::MustMarkHidden(*fs_, "mode");
  fs_->StringVar(&DeviceName, "device-name", "",
                 "This value can be used to reference the device for mounting, resizing, and so on, from within the "
                 "instance.");
  fs_->StringVar(&FilesystemName, "filesystem-name", "", "The filesystem to attach to the instance.");
  fs_->StringVar(&FilesystemID, "filesystem-id", "", "An ID of the filesystem to attach to the instance.");
}

fendral::errors::Result<common::ParsedSpec<AttachedFilesystemSpec>> FilesystemSpec::Parse(
    const std::string& folder_id) const {
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"filesystem-name", "filesystem-id"}));
  common::ParsedSpec<AttachedFilesystemSpec> out{.spec = std::make_unique<AttachedFilesystemSpec>()};
  AttachedFilesystemSpec& spec = *out.spec;
  if (Mode == "ro") {
    spec.set_mode(AttachedFilesystemSpec::READ_ONLY);
  } else if (Mode == "rw") {
    spec.set_mode(AttachedFilesystemSpec::READ_WRITE);
  } else {
    return framework::clierrors::Newf("value for 'mode' should be on of ('ro', 'rw'), not '{}'", Mode);
  }
  spec.set_device_name(DeviceName);
  if (fs_->Changed("filesystem-id")) {
    spec.set_filesystem_id(FilesystemID);
  } else {
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::FilesystemResolver, FilesystemName, folder_id, spec.mutable_filesystem_id()));
  }
  return out;
}

}  // namespace cli::public_::compute::filesystem
