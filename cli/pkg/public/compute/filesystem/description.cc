#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/filesystem/filesystem.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::filesystem {

const resolver::Description& Description() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("filesystem", "Filesystem name.", "Filesystem id.",
                                    sdk::sdkresolvers::FilesystemResolver, resolver::FilesystemArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::filesystem
