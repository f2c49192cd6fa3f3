/*
 * Creates an instance that runs a container by putting the workload into the instance metadata and
 * leaving the rest to the plain create. Run checks the flags, stores either a compose file's text
 * or a container declaration in Metadata, and then calls RunInstanceCreate with a
 * container-optimized default boot image. The declaration is read from a file or built from the
 * container flags. Metadata has to be complete before that call, and the flags have to be bound
 * before the checks, which read them through flagSet.
 */
#include <algorithm>
#include <tuple>
#include <utility>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/instance/container_flags.h"
#include "cli/pkg/public/compute/instance/container_spec.h"
#include "cli/pkg/public/compute/instance/container_volumes.h"
#include "cli/pkg/public/compute/instance/create.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resourcecmd/described.h"

namespace cli::public_::compute::instance {
namespace {

class InstanceCreateWithContainer : public InstanceCreate {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Both marks are set before the base binds its flags, because they decide which keys the boot
    // disk flags accept.
    CreateBootDisk->coiImage = true;
    UseBootDisk->coiImage = true;
    // The base declares the image folder flag, so hiding it has to wait until this call is done.
    InstanceCreate::BindFlags(fs);
    (void)fs.MarkHidden("image-folder-id");
    BindContainerFlags(fs, container_, WorkloadCommand::kCreate);
  }

  // The workload checks, then those of create.
  Error Validate() const {
    // Changed asks whether the flag was given, whatever its value. flagSet starts out null, so
    // these checks cannot run before binding.
    if (!flagSet->Changed("container-image") && !flagSet->Changed("docker-compose-file") &&
        !flagSet->Changed("coi-spec-file")) {
      return clierrors::New("one of --container-image, --docker-compose-file or --coi-spec-file should be specified");
    }
    if (ContainerFlagsUsedWithFileConfig(*flagSet)) {
      return clierrors::New(
          "--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time");
    }
    // The flag is only hidden from help and still parses, so a given folder has to be refused
    // here.
    if (!ImageFolder.ID().empty()) {
      return clierrors::New("'--image-folder-id' can't be used with container optimized image.");
    }
    if (Error err = policyHelper.Validate(container_.ContainerRestartPolicy)) {
      return clierrors::WithMessagef(err, "'--container-restart-policy' has {}", fendral::errors::TextOf(err));
    }
    ORU_RETURN_IF_ERROR(CheckContainerFlagsText(*flagSet));
    // Validate is not virtual and this one hides the base's, so the checks of create have to be
    // called by name.
    return InstanceCreate::Validate();
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    // One source is used per run: the compose file, else the declaration file, else the container
    // flags. The assignment replaces an entry that Metadata already holds under the same key.
    if (!container_.DockerComposeFile.empty()) {
      ORU_ASSIGN_OR_RETURN(std::string text, ReadWorkloadFile(container_.DockerComposeFile, "docker compose file"));
      // The text is checked before it is stored, so a refused file ends the run without reaching
      // Metadata.
      ORU_RETURN_IF_ERROR(
          cmdcommon::CheckFlagFileText({.flag = "docker-compose-file",
                                        .path = container_.DockerComposeFile,
                                        .fills = v1::CreateInstanceRequest::descriptor()->FindFieldByName("metadata")},
                                       text));
      Metadata["docker-compose"] = std::move(text);
    } else if (!container_.ContainerSpecFile.empty()) {
      ORU_ASSIGN_OR_RETURN(Metadata["docker-container-declaration"], ReadDeclarationFile(container_.ContainerSpecFile));
    } else {
      ORU_ASSIGN_OR_RETURN(Metadata["docker-container-declaration"], PrepareContainerSpec(args));
    }
    // The callback yields the image family and then its folder, and runs only when the boot disk
    // needs the default image. With GPUs = 1 the family is container-optimized-image-gpu, with 0
    // it is container-optimized-image.
    return RunInstanceCreate(ctx, deps, args, [this] {
      return std::pair<std::string, std::string>(
          GPUs != 0 ? "container-optimized-image-gpu" : "container-optimized-image", "standard-images");
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    std::vector<resourcecmd::MethodUse> uses = InstanceCreate::Uses();
    // The declaration's fills belong to the first entry, so the base list must not be empty and
    // must keep the create call in front.
    for (auto& fill : DeclarationFills("metadata")) uses.front().fills.push_back(std::move(fill));
    // These two entries mirror ValidateCOIDisk: the disk gives its source image id, and that image
    // gives the family to compare.
    uses.push_back({.method = "zarvok.cloud.compute.v1.DiskService.Get",
                    .request_fields = {"disk_id"},
                    .reply_fields = {"source_image_id"}});
    uses.push_back({.method = "zarvok.cloud.compute.v1.ImageService.Get",
                    .request_fields = {"image_id"},
                    .reply_fields = {"family"}});
    return uses;
  }

 private:
  // The declaration of the one container the flags describe, as YAML.
  Result<std::string> PrepareContainerSpec(const framework::Args& args) const {
    ORU_ASSIGN_OR_RETURN(std::vector<Env> env, ParseContainerEnv(container_.ContainerEnv, container_.ContainerEnvFile));
    // Without a container name the instance's name is used: first the positional argument, then
    // the name flag. So `create-with-container vm1` names the container vm1.
    Container container{
        .name = !container_.ContainerName.empty() ? container_.ContainerName
                : !args.empty()                   ? args[0]
                                                  : Name.Value(),
        .image = container_.ContainerImage,
        .args = container_.ContainerArg,
        .env = std::move(env),
        .securityContext = {.privileged = container_.ContainerPrivileged},
        .stdin = container_.ContainerStdin,
        .tty = container_.ContainerTty,
    };
    if (!container_.ContainerCommand.empty()) container.command = {container_.ContainerCommand};
    ContainerSpec spec;
    // The mounts belong to the container and the volumes to the spec around it. Both are set
    // before the container is moved into the spec; a mount added to `container` after that would
    // be lost.
    std::tie(spec.spec.volumes, container.volumeMounts) = PrepareVolumesAndMounts();
    // Run has already had the policy validated, so the empty fallback is not where a bad value
    // gets reported.
    spec.spec.restartPolicy = policyHelper.Parse(container_.ContainerRestartPolicy).value_or("");
    spec.spec.containers.push_back(std::move(container));
    return MarshalContainerSpec(spec);
  }

  // The tmpfs volumes, then the host-path ones, each list sorted by name.
  std::pair<std::vector<Volume>, std::vector<VolumeMounts>> PrepareVolumesAndMounts() const {
    std::vector<Volume> volumes;
    std::vector<VolumeMounts> mounts;
    // Each flag use adds one mount and one volume, so the two lists stay equal in length.
    auto add = [&](const auto& v) {
      const VolumeMount& m = v.GetVolumeMount();
      mounts.push_back({.name = m.Name, .mountPath = m.MountPath, .readOnly = m.ReadOnly});
      volumes.push_back(v.GetVolume());
    };
    for (const auto& v : container_.ContainerVolumeTmpfs->specs()) add(*v);
    for (const auto& v : container_.ContainerVolumeHostPath->specs()) add(*v);
    // The stable sort keeps equal names in the order they were added. Tmpfs volumes b and a with a
    // host-path volume a come out as a (tmpfs), a (host-path), b.
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.name < b.name; });
    std::stable_sort(mounts.begin(), mounts.end(),
                     [](const VolumeMounts& a, const VolumeMounts& b) { return a.name < b.name; });
    return {std::move(volumes), std::move(mounts)};
  }

  ContainerFlags container_;
  ContainerRestartPolicyHelper policyHelper;
};

}  // namespace

// Each call makes its own runner, so flag values are not shared between two commands built here.
framework::Command InstanceCreateWithContainerCommand() {
  return framework::Command{
      .use = "create-with-container <INSTANCE-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create a virtual machine instance running Docker container",
      .bind_runner = std::make_shared<InstanceCreateWithContainer>(),
  };
}

}  // namespace cli::public_::compute::instance
