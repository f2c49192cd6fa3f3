#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/gpucluster/gpucluster.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::gpucluster {

const resolver::Description& Description() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("gpu-cluster", "GPU cluster name.", "GPU cluster id.",
                                    sdk::sdkresolvers::GpuClusterResolver, resolver::GpuClusterArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::gpucluster
