// The volume flags of the container commands: --container-volume-tmpfs
// (a volume in memory) and --container-volume-host-path (a directory of the
// VM), one volume and its mount per use.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/public/compute/instance/container_spec.h"
#include "cli/pkg/public/compute/instance/create.h"

namespace cli::public_::compute::instance {

struct VolumeMount {
  std::string Name;
  std::string MountPath;
  bool ReadOnly = false;
};

// name=cache,mount-path=/cache
struct ContainerVolumeTmpfsWithMount {
  VolumeMount Mount;
  Volume GetVolume() const { return {.name = Mount.Name, .emptyDir = EmptyDirVolume{"Memory"}}; }
  const VolumeMount& GetVolumeMount() const { return Mount; }
};

// name=data,mount-path=/data,host-path=/srv
struct ContainerVolumeHostPathWithMount {
  VolumeMount Mount;
  std::string HostPath;
  Volume GetVolume() const { return {.name = Mount.Name, .hostPath = HostPathVolume{HostPath}}; }
  const VolumeMount& GetVolumeMount() const { return Mount; }
};

using containerVolumeTmpfsContainer = specHolder<ContainerVolumeTmpfsWithMount>;
using containerVolumeHostPathContainer = specHolder<ContainerVolumeHostPathWithMount>;

// The holders with their keys declared.
std::shared_ptr<containerVolumeTmpfsContainer> NewTmpfsVolumes();
std::shared_ptr<containerVolumeHostPathContainer> NewHostPathVolumes();

// A file of the workload, its failure "unable to load <what> '<path>': <cause>".
fendral::errors::Result<std::string> ReadWorkloadFile(const std::string& path, const char* what);

}  // namespace cli::public_::compute::instance
