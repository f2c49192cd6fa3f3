#include "cli/pkg/public/compute/instance/container_volumes.h"

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::compute::instance {

namespace {

void BindMount(VolumeMount& m, keyvalue::FlagSet& fs) {
  fs.StringVar(&m.Name, "name", "", "Specifies the name of the volume.");
  (void)fs.MarkRequired("name");
  fs.StringVar(&m.MountPath, "mount-path", "", "Specifies the mount path of the volume inside a container.");
  (void)fs.MarkRequired("mount-path");
  fs.BoolVar(&m.ReadOnly, "ro", false, "Specifies whether the volume is read-only or not inside a container. Default: false");
}

}  // namespace

std::shared_ptr<containerVolumeTmpfsContainer> NewTmpfsVolumes() {
  return std::make_shared<containerVolumeTmpfsContainer>([](ContainerVolumeTmpfsWithMount& v, const auto& fs) {
    BindMount(v.Mount, *fs);
    (void)fs->MarkHidden("ro");
  });
}

std::shared_ptr<containerVolumeHostPathContainer> NewHostPathVolumes() {
  return std::make_shared<containerVolumeHostPathContainer>([](ContainerVolumeHostPathWithMount& v, const auto& fs) {
    BindMount(v.Mount, *fs);
    fs->StringVar(&v.HostPath, "host-path", "", "Specifies a path on host VM that will be bound to the volume.");
    (void)fs->MarkRequired("host-path");
  });
}

fendral::errors::Result<std::string> ReadWorkloadFile(const std::string& path, const char* what) {
  auto text = ReadContainerFile(path);
  if (text.ok()) return text;
  return framework::clierrors::WithMessagef(text.error(), "unable to load {} '{}': {}", what, path,
                                            fendral::errors::TextOf(text.error()));
}

}  // namespace cli::public_::compute::instance
